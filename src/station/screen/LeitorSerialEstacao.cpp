/*
 * Connects the screen to its serial reader: packets are passed on as a signal, and the port's open
 * state drives the indicator. The port reports through signals wired in ligarPorta, which
 * therefore has to run before packets or state changes can be seen. Start-up and the set-up button
 * both configure and open that port, and a failure while it is in use turns the indicator off and
 * shows a message.
 */
#include "station/screen/LeitorSerialEstacao.h"

#include "forms/TF_Mensagem7.h"
#include "platform/Log.h"
#include "platform/ReaderPort.h"
#include "station/input/ReaderPortConfigurator.h"
#include "station/input/TF_ConfiguraLeitor.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "station/workstation/EstacaoClassificacao.h"

#include <QLabel>
#include <QMessageBox>
#include <QToolButton>

namespace {
const QString kLeitorAtivado = QStringLiteral("Leitor Ativado");
const QString kLeitorDesativado = QStringLiteral("Leitor Desativado");
} // namespace

LeitorSerialEstacao::LeitorSerialEstacao(TF_ClassificacaoFinal& form) : QObject(&form), m_form(form)
{
    connect(m_form.B_Porta, &QToolButton::clicked, this, &LeitorSerialEstacao::B_PortaClick);
}

QString LeitorSerialEstacao::mensagemFalhaLeitor(const QString& detalhe)
{
    QString texto = QStringLiteral("Leitor serial desconectado ou com falha");
    // The detail is optional: "timeout" adds " (timeout)" before the full stop, while blank text
    // adds nothing, not even empty brackets.
    if (!detalhe.trimmed().isEmpty())
        texto += QStringLiteral(" (") + detalhe.trimmed() + QLatin1Char(')');
    return texto + QStringLiteral(".\rVerifique o leitor e use \"Configurar\" para ativá-lo novamente.");
}

void LeitorSerialEstacao::ligarPorta()
{
    ReaderPort& porta = m_form.ComPortLeitor();
    // The unique connection keeps a repeated call on the same port from delivering each packet
    // twice.
    connect(&porta, &ReaderPort::packetReceived, this, &LeitorSerialEstacao::pacoteRecebido,
            Qt::UniqueConnection);
    connect(&porta, &ReaderPort::openChanged, this, &LeitorSerialEstacao::acenderLed, Qt::UniqueConnection);
    connect(&porta, &ReaderPort::failed, this,
            [this](ReaderPort::Failure, const QString& detalhe) { falhaLeitor(detalhe); });
    // openChanged tells only of later changes, so a port that is already open needs its state read
    // here.
    acenderLed(porta.isOpen());
}

void LeitorSerialEstacao::acenderLed(bool aceso)
{
    m_form.ComLed1->setToolTip(aceso ? kLeitorAtivado : kLeitorDesativado);
    m_form.ComLed1->setProperty("aceso", aceso);
    m_form.ComLed1->setStyleSheet(
        aceso ? QStringLiteral("border-radius: 9px; border: 1px solid #404040; background: #20E020;")
              : QStringLiteral("border-radius: 9px; border: 1px solid #404040; background: #305030;"));
}

void LeitorSerialEstacao::falhaLeitor(const QString& detalhe)
{
    // The port is closed already; the operator reopens it with "Configurar".
    acenderLed(false);
    TF_Mensagem7::MostrarMensagem(&m_form, mensagemFalhaLeitor(detalhe), 14);
}

void LeitorSerialEstacao::AbrirLeitor()
{
    const TParametrizacaoPeriferico& p = m_form.estacao().parametroPeriferico;
    // Without a serial reader in the parameters the port is left alone and only the entry mode is
    // set.
    if (p.leitorSerial()) {
        const ReaderPortConfigurator::Result r =
            ReaderPortConfigurator().configurarPortaLeitor(m_form.ComPortLeitor(), p);
        // A warning does not stop the start-up; the entry mode is still set after the operator
        // closes the box.
        if (!r.warning.isEmpty())
            QMessageBox::warning(&m_form, ReaderPortConfigurator::captionAdvertencia(), r.warning);
    }
    m_form.ConfigurarModoEntrada();
}

void LeitorSerialEstacao::B_PortaClick()
{
    if (!m_form.B_Porta->isEnabled())
        return;
    try {
        ReaderPort& porta = m_form.ComPortLeitor();
        // The port is released before the dialog opens, and the dialog starts from the settings it
        // had.
        if (porta.isOpen())
            porta.close();
        {
            TF_ConfiguraLeitor dialogo(porta.settings(), &m_form);
            // Only an accepted dialog changes the settings and stores them; after a cancel the
            // port opens again with the old ones.
            if (dialogo.exec() == QDialog::Accepted) {
                porta.setSettings(dialogo.configuracao());
                ReaderPortConfigurator().armazenarPortIni(porta.settings());
            }
        }
        // Outside the block, so the dialog is already destroyed when the port opens.
        porta.open();
    } catch (const std::exception& erro) {
        // Set-up failures leave the indicator off; the operator can try again.
        qCWarning(lcReader) << "reader set-up failed:" << erro.what();
    } catch (...) {
        qCWarning(lcReader) << "reader set-up failed";
    }
}
