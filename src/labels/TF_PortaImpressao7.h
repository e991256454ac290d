#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TF_PortaImpressao7;
}

// The port the label graphics go to, kept in PORT.INI of the working folder.
class TF_PortaImpressao7 : public QDialog {
    Q_OBJECT
public:
    explicit TF_PortaImpressao7(QWidget* parent = nullptr);
    ~TF_PortaImpressao7() override;

    QString porta() const;
    void Confirmar();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TF_PortaImpressao7> ui;
};
