/*
 * Lets the operator choose a printer port and stores it through PortaImpressaoIni. The saved port
 * is read at each show, and Confirmar() closes the dialog only after the name has passed its
 * checks and been written.
 */
#include "labels/TF_PortaImpressao7.h"

#include "data/AppError.h"
#include "labels/PortaImpressaoIni.h"
#include "platform/PrinterPorts.h"
#include "ui_TF_PortaImpressao7.h"

#include <QMessageBox>

TF_PortaImpressao7::TF_PortaImpressao7(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_PortaImpressao7>())
{
    ui->setupUi(this);
    ui->ComboBox1->addItems(PortaImpressaoIni::portas());
    // Filling an empty combo selects its first item; clearing that keeps a port nobody chose from
    // being confirmed.
    ui->ComboBox1->setCurrentIndex(-1);
    connect(ui->btnOk, &QPushButton::clicked, this, &TF_PortaImpressao7::Confirmar);
}

TF_PortaImpressao7::~TF_PortaImpressao7() = default;

QString TF_PortaImpressao7::porta() const
{
    return ui->ComboBox1->currentText();
}

void TF_PortaImpressao7::showEvent(QShowEvent* event)
{
    // With no saved port the combo keeps its current state, which is no choice on the first show.
    if (const std::optional<QString> porta = PortaImpressaoIni::ler())
        ui->ComboBox1->setCurrentText(*porta);
    QDialog::showEvent(event);
}

void TF_PortaImpressao7::Confirmar()
{
    const QString escolhida = porta().trimmed();
    if (escolhida.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("Erro"),
                              QStringLiteral("A porta de impressão não foi selecionada!"));
        return;
    }
    // Only the workstation's port names: a path or an address is for the installation settings.
    if (!PrinterPorts::nomeConhecido(escolhida)) {
        QMessageBox::critical(this, QStringLiteral("Erro"), PrinterPorts::textoNomeDesconhecido(escolhida));
        return;
    }
    // A failed write leaves the dialog open, so acceptance means the port was stored.
    try {
        PortaImpressaoIni::gravar(escolhida);
    } catch (const AppError& erro) {
        QMessageBox::critical(this, QStringLiteral("Erro"), erro.message());
        return;
    }
    accept();
}
