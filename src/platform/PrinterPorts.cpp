/*
 * Resolves a workstation's port name to a closed PrinterPort of the right kind. bind() accepts
 * only names that match a fixed pattern or are mapped in the installation settings, reads the text
 * mapped to the name, and picks the printing service, a network printer or a local device from the
 * way that text begins. Nothing is opened here: the caller opens the returned port, which carries
 * a copy of the timeouts held at that moment. The names it refuses leave as PrinterPortError with
 * Step::Bind.
 */
#include "platform/PrinterPorts.h"

#include "platform/CupsPrinterPort.h"
#include "platform/DevicePrinterPort.h"
#include "platform/InstallationSettings.h"
#include "platform/TcpPrinterPort.h"

#include <QRegularExpression>
#include <QUrl>

namespace {
const QString kTcp = QStringLiteral("tcp://");
const QString kCups = QStringLiteral("cups");
const QString kTsprn = QStringLiteral("TSPRN");
} // namespace

bool PrinterPorts::consultaEstado(const QString& portName)
{
    // The key uses the trimmed name in upper case, as bind() does for its ports/ key, so "lpt1"
    // and " LPT1 " reach the same setting.
    const QString valor =
        InstallationSettings::value(QStringLiteral("printer_status/") + portName.trimmed().toUpper())
            .trimmed()
            .toLower();
    // Anything but these four words, an empty value included, leaves the status query off.
    return valor == QLatin1String("1") || valor == QLatin1String("true") || valor == QLatin1String("on") ||
           valor == QLatin1String("yes");
}

bool PrinterPorts::parseTcpAddress(const QString& device, QString* host, quint16* port)
{
    // host and port are written only when the whole address is accepted; on false the caller's
    // variables keep their values.
    if (!device.startsWith(kTcp, Qt::CaseInsensitive))
        return false;
    const QUrl url(QStringLiteral("tcp://") + device.mid(kTcp.size()), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0 || !url.path().isEmpty() ||
        url.hasQuery() || !url.userInfo().isEmpty())
        return false;
    *host = url.host();
    *port = quint16(url.port());
    return true;
}

bool PrinterPorts::nomeConhecido(const QString& portName)
{
    // The anchors make the whole name match: LPT1 to LPT99 pass, while LPT0 and LPT100 pass only
    // if the settings map them.
    static const QRegularExpression nomes(QStringLiteral("^(PRN|TSPRN|LPT[1-9][0-9]?|COM[1-9][0-9]?)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString name = portName.trimmed();
    return nomes.match(name).hasMatch() || InstallationSettings::portMapped(name);
}

QString PrinterPorts::textoNomeDesconhecido(const QString& portName)
{
    return QStringLiteral("\"%1\" não é uma porta de impressora: use PRN, TSPRN, LPT1 a LPT4, COM1 a COM4 "
                          "ou uma porta definida nas configurações da instalação.")
        .arg(portName.trimmed());
}

std::unique_ptr<PrinterPort> PrinterPorts::bind(const QString& portName)
{
    const QString name = portName.trimmed();
    if (name.isEmpty())
        throw PrinterPortError(PrinterPort::Step::Bind, QStringLiteral("nenhuma porta informada"));
    // Names from the screen, the plant database or PORT.INI never name a file or a host
    // themselves: only the installation settings map a name to a device or address.
    if (!nomeConhecido(name))
        throw PrinterPortError::comMotivo(PrinterPort::Step::Bind, textoNomeDesconhecido(name));
    // The default for TSPRN applies only while this value is empty, so an explicit mapping of
    // TSPRN wins.
    QString device = InstallationSettings::value(QStringLiteral("ports/") + name.toUpper()).trimmed();
    // The terminal's printer is the default destination of the printing service unless mapped.
    if (device.isEmpty() && name.compare(kTsprn, Qt::CaseInsensitive) == 0)
        device = kCups;
    if (device.compare(kCups, Qt::CaseInsensitive) == 0)
        return std::make_unique<CupsPrinterPort>(QString(), m_timeouts);
    // "cups:FILA1" gives the queue "FILA1": the four letters and the colon are skipped. Text such
    // as "cupsx" has no colon, gets past this test and is refused below as a path that is not
    // absolute.
    if (device.startsWith(kCups + QLatin1Char(':'), Qt::CaseInsensitive))
        return std::make_unique<CupsPrinterPort>(device.mid(kCups.size() + 1).trimmed(), m_timeouts);
    if (device.isEmpty())
        throw PrinterPortError(PrinterPort::Step::Bind,
                               QStringLiteral("a porta %1 não está configurada nesta estação").arg(name));
    if (device.startsWith(kTcp, Qt::CaseInsensitive)) {
        QString host;
        quint16 port = 0;
        if (!parseTcpAddress(device, &host, &port))
            throw PrinterPortError(PrinterPort::Step::Bind,
                                   QStringLiteral("endereço de rede inválido: %1").arg(device));
        // The status query is looked up by port name, not by address, so two names mapped to the
        // same printer can differ in it.
        return std::make_unique<TcpPrinterPort>(host, port, m_timeouts, consultaEstado(name));
    }
    // A relative path would depend on the directory the program was started in, so only absolute
    // ones reach the device port.
    if (!device.startsWith(QLatin1Char('/')))
        throw PrinterPortError(
            PrinterPort::Step::Bind,
            QStringLiteral("o dispositivo da porta %1 não é um caminho absoluto").arg(name));
    return std::make_unique<DevicePrinterPort>(device, m_timeouts);
}
