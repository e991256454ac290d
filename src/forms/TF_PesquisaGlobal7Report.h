#pragma once

#include "forms/TCF_Pesquisa7.h"
#include "ui_TF_PesquisaGlobal7Report.h"

#include <QStringList>

// Multi-select search with the active/inactive filter: the caller fills ParametrosPesquisa and
// calls Open. The parameters are reset after every use. Its own controls (the situation boxes
// and the selection buttons) come from TF_PesquisaGlobal7Report.ui.
class TF_PesquisaGlobal7Report : public TCF_Pesquisa7, public Ui::TF_PesquisaGlobal7Report {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7Report(QWidget* parent = nullptr);

    TParametrosPesquisa ParametrosPesquisa;

    // The ResultField value of the chosen row, or of every ticked row with multiple selection
    // (of the only row when there is one); empty when cancelled or when opening failed.
    QStringList Open();

protected:
    bool condicoes(PesquisaSql& sql) override;
    void aceitar() override;
    void duploClique(int linha) override;

private:
    QString m_colunaAtivo;
    QStringList m_resultado;
};

// Created when the library loads, freed by LibExit.
extern TF_PesquisaGlobal7Report* F_PesquisaGlobal7Report;
