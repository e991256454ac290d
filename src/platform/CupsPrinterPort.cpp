#include "platform/CupsPrinterPort.h"

#include "platform/InstallationSettings.h"

#include <QProcess>
#include <QStandardPaths>

CupsPrinterPort::CupsPrinterPort(QString destino, PrinterPort::Timeouts timeouts)
    : m_destino(std::move(destino)), m_timeouts(timeouts)
{
}

QString CupsPrinterPort::programa()
{
    const QString configurado = InstallationSettings::value(QStringLiteral("cups/lp")).trimmed();
    return configurado.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("lp")) : configurado;
}

void CupsPrinterPort::open()
{
    if (programa().isEmpty())
        throw PrinterPortError(
            Step::Open, QStringLiteral("o cliente de impressão (lp) não está instalado nesta estação"));
    m_trabalho.clear();
    m_aberta = true;
}

void CupsPrinterPort::write(const QByteArray& bytes)
{
    if (!m_aberta)
        throw PrinterPortError(Step::Write, QStringLiteral("porta fechada"));
    m_trabalho += bytes;
}

void CupsPrinterPort::close()
{
    if (!m_aberta)
        return;
    m_aberta = false;
    const QByteArray trabalho = std::exchange(m_trabalho, {});
    if (trabalho.isEmpty())
        return;
    QStringList argumentos{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("raw")};
    if (!m_destino.isEmpty())
        argumentos << QStringLiteral("-d") << m_destino;
    QProcess lp;
    lp.setProcessChannelMode(QProcess::MergedChannels);
    lp.start(programa(), argumentos);
    if (!lp.waitForStarted(m_timeouts.openMs))
        throw PrinterPortError(Step::Close, lp.errorString());
    lp.write(trabalho);
    lp.closeWriteChannel();
    if (!lp.waitForFinished(m_timeouts.closeMs)) {
        lp.kill();
        lp.waitForFinished(1000);
        throw PrinterPortError(
            Step::Close,
            QStringLiteral("o serviço de impressão não respondeu em %1 ms").arg(m_timeouts.closeMs));
    }
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        const QString saida = QString::fromLocal8Bit(lp.readAll()).trimmed();
        throw PrinterPortError(Step::Close, saida.isEmpty()
                                                ? QStringLiteral("o serviço de impressão recusou o trabalho")
                                                : saida);
    }
}
