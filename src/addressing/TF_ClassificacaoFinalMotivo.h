#pragma once

#include "forms/TCF_Single_Form7.h"

#include <QString>
#include <exception>
#include <memory>

class ComboMarcacao;
class MotivosDesclassificacao;
class QLabel;
class QToolButton;
namespace Ui {
class TF_ClassificacaoFinalMotivo;
}

// "Motivo de Desclassificação": the operator checks the reasons that disqualify the carcasses
// of the address; OK keeps the choice (MotivosDesclassificacao, which the save records) and
// closes once something will be recorded. vOK says whether it will.
class TF_ClassificacaoFinalMotivo : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_ClassificacaoFinalMotivo(MotivosDesclassificacao& motivos, QWidget* parent = nullptr);
    ~TF_ClassificacaoFinalMotivo() override;

    bool vOK = false;
    QToolButton* B_Ok;
    QToolButton* B_Cancelar;
    QLabel* lblMotivo;
    ComboMarcacao* cmbMotivo;

    // The dialog's opening: the reasons offered, the first one checked.
    void abrir();
    void okClick();
    void cancelarClick();

    // A database failure while checking the choice, as it was raised (the caller's save rolls back on it).
    std::exception_ptr falha() const { return m_falha; }

protected:
    bool FormKeyPress(QKeyEvent* event) override;

private:
    void mostrarItens(bool aberta);

    std::unique_ptr<Ui::TF_ClassificacaoFinalMotivo> m_ui;
    MotivosDesclassificacao& m_motivos;
    std::exception_ptr m_falha;
};
