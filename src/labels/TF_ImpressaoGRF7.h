#pragma once

#include "labels/ImpressaoGRF.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TF_ImpressaoGRF7;
}

// The label graphics upload: packages to choose (the station layouts' preselected), the layouts
// it was opened for, the port-choice dialog and the file dialog.
class TF_ImpressaoGRF7 : public QDialog {
    Q_OBJECT
public:
    TF_ImpressaoGRF7(Connection& conexao, PrinterPorts& portas, QWidget* parent = nullptr);
    ~TF_ImpressaoGRF7() override;

    ImpressaoGRF& grf() { return m_grf; }

    void Arquivos();
    void Porta();
    void Sair();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void mostrarPacotes();

    std::unique_ptr<Ui::TF_ImpressaoGRF7> ui;
    ImpressaoGRF m_grf;
    bool m_aberto = false;
    bool m_saiu = false;
};
