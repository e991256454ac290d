#pragma once

#include "forms/DialogoLeitura.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TF_ClassificacaoFinalSegundaVia;
}
class Connection;
class GrupoPortasImpressoras;

// The second copy of a classified carcass of the day: the full label code typed or scanned, F9
// checks it (SegundaViaEtiqueta) and hands badge, port and half to the station. A label read by
// the station's reader while it is open fills the code field.
class TF_ClassificacaoFinalSegundaVia : public QDialog, public DialogoLeitura {
    Q_OBJECT
public:
    TF_ClassificacaoFinalSegundaVia(Connection& conexao, QDate dataAbate, QWidget* parent = nullptr);
    ~TF_ClassificacaoFinalSegundaVia() override;

    // The caller's identity ("F_ClassificacaoFinal").
    QString chamador;
    // The station's SegundaVia; false when its layout check failed (the dialog stays open).
    std::function<bool(const QString& cracha, const QString& porta, const QString& banda)> SegundaVia;

    // Two printers: both ports in the list, "Ambas as Portas", the port panel shown.
    void mostrarPortas(const QStringList& portas);

    void Imprimir();
    bool receberLeitura(const QString& leitura) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TF_ClassificacaoFinalSegundaVia> ui;
    Connection& m_conexao;
    QDate m_dataAbate;
};
