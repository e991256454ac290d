#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TF_ImpressaoGRF7_Enviar;
}
class ImpressaoGRF;

// The GRF files of the chosen packages (all marked at first), sent to sPorta with "&Enviar"; the
// log below tells each file's fate.
class TF_ImpressaoGRF7_Enviar : public QDialog {
    Q_OBJECT
public:
    explicit TF_ImpressaoGRF7_Enviar(ImpressaoGRF& grf, QWidget* parent = nullptr);
    ~TF_ImpressaoGRF7_Enviar() override;

    QString sPorta;

    void Enviar();
    QString log() const;

private:
    void mostrarArquivos();

    std::unique_ptr<Ui::TF_ImpressaoGRF7_Enviar> ui;
    ImpressaoGRF& m_grf;
};
