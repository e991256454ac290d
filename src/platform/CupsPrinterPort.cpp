/*
 * Gathers a job's bytes in memory and pipes them to an lp process when the port closes. The order
 * is open, any number of writes, then close to print or discard to drop the job. Since nothing
 * leaves memory before close, a job that fails halfway prints no part of itself.
 */
#include "platform/CupsPrinterPort.h"

#include "platform/InstallationSettings.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <memory>

CupsPrinterPort::CupsPrinterPort(QString destino, PrinterPort::Timeouts timeouts)
    : m_destino(std::move(destino)), m_timeouts(timeouts)
{
}

// The configured path wins over the search on PATH; the result is empty when neither gives a
// program, which open reports.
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

void CupsPrinterPort::discard() noexcept
{
    m_aberta = false;
    m_trabalho.clear();
}

void CupsPrinterPort::close()
{
    if (!m_aberta)
        return;
    // The state is reset before anything can throw, so after a failed close the port is closed and
    // a second close cannot send the job again.
    m_aberta = false;
    const QByteArray trabalho = std::exchange(m_trabalho, {});
    if (trabalho.isEmpty())
        return;
    // "raw" makes CUPS pass the bytes on unfiltered, so printer commands arrive unchanged. Without
    // -d, lp uses its default destination.
    QStringList argumentos{QStringLiteral("-o"), QStringLiteral("raw")};
    if (!m_destino.isEmpty())
        argumentos << QStringLiteral("-d") << m_destino;
    auto lp = std::make_unique<QProcess>();
    lp->setProcessChannelMode(QProcess::MergedChannels);
    // Its answer in one language: "request id is ..." once the job is queued.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    lp->setProcessEnvironment(ambiente);
    lp->start(programa(), argumentos);
    if (!lp->waitForStarted(m_timeouts.openMs))
        throw PrinterPortError(Step::Close, lp->errorString());
    lp->write(trabalho);
    // lp reads the job from standard input until end of file, so it needs this close to know the
    // job is complete.
    lp->closeWriteChannel();

    const QDeadlineTimer prazo(m_timeouts.closeMs);
    QByteArray resposta;
    bool terminou = false;
    for (;;) {
        // Waits in slices of at most 50 ms, so an acceptance is noticed even while lp is still
        // running; with 30 ms left the slice is 30 ms.
        terminou = lp->waitForFinished(int(std::clamp<qint64>(prazo.remainingTime(), 0, 50)));
        // Accumulated, because the phrase may arrive split over several reads.
        resposta += lp->readAll();
        if (terminou || resposta.contains("request id is") || prazo.hasExpired())
            break;
    }
    const bool aceito = resposta.contains("request id is");
    if (!terminou) {
        // Left to end by itself: killing it could lose a job it is queueing or has queued.
        QProcess* solto = lp.release();
        QObject::connect(solto, &QProcess::finished, solto, &QObject::deleteLater);
        QTimer::singleShot(60000, solto, [solto] { solto->kill(); });
        if (aceito)
            return;
        throw PrinterPortError::comMotivo(
            Step::Close, QStringLiteral("O serviço de impressão não confirmou o trabalho em %1; ele ainda "
                                        "pode ser impresso: confira a impressora antes de reimprimir.")
                             .arg(segundos(m_timeouts.closeMs)));
    }
    // Exit code 0 is enough even without the phrase.
    if (aceito || (lp->exitStatus() == QProcess::NormalExit && lp->exitCode() == 0))
        return;
    const QString saida = QString::fromLocal8Bit(resposta).trimmed();
    throw PrinterPortError(
        Step::Close, saida.isEmpty() ? QStringLiteral("o serviço de impressão recusou o trabalho") : saida);
}
