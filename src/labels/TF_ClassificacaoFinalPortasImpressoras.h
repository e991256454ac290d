#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TF_ClassificacaoFinalPortasImpressoras;
}
class GrupoPortasImpressoras;

// Which printer the last label goes to: both, or one port. "<F9> &Imprime" (or F9) accepts,
// "Sair" rejects.
class TF_ClassificacaoFinalPortasImpressoras : public QDialog {
    Q_OBJECT
public:
    explicit TF_ClassificacaoFinalPortasImpressoras(QWidget* parent = nullptr);
    ~TF_ClassificacaoFinalPortasImpressoras() override;

    GrupoPortasImpressoras* RadioGroup1() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TF_ClassificacaoFinalPortasImpressoras> ui;
};
