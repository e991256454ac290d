#pragma once

#include "trace/FilaRastreabilidade.h"
#include "ui_TF_EnviosRastreabilidade.h"

#include <QDialog>
#include <functional>

class Connection;

// The supervisor's view of the plant's hand-off queue: the failed requests first (in red), then
// those waiting, each with its half, when it was saved, its attempts and its last failure; "send
// again" puts the failed ones chosen (all of them when none is chosen) back in the queue. Reads
// and writes on the connection given, in single short statements.
class TF_EnviosRastreabilidade : public QDialog, public Ui::TF_EnviosRastreabilidade {
    Q_OBJECT
public:
    TF_EnviosRastreabilidade(Connection& conexao, QWidget* parent = nullptr);

    // After "send again": the station's sender looks at once.
    std::function<void()> aoReenviar;

    void carregar();
    // The failed requests chosen, or all failed when none is; the number put back.
    int reenviar();

    static QString textoSituacao(const QString& situacao);

private:
    Connection& m_conexao;
    QList<FilaRastreabilidade::Item> m_itens;
};
