/*
 * Moves the reader's serial settings between three places: the workstation's row, the PORT.INI
 * file and the port object. Opening first saves and closes a port in use, then picks the row or
 * the file as source, checks that the named port exists and only then opens it. The two sources
 * share one rule: they are laid over the port's current settings, so a value they cannot supply
 * usually leaves the current one standing. The tables below translate between the serial enums and
 * the words in the file, in both directions.
 */
#include "station/input/ReaderPortConfigurator.h"

#include "platform/Log.h"
#include "platform/ReaderPort.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <array>

namespace {
const QString kSection = QStringLiteral("ComPortLeitor");

// Rates the settings file names as such; any other is written as a custom rate.
constexpr std::array<qint32, 15> kStandardRates = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                                   19200, 38400, 56000, 57600, 115200, 128000, 256000};

// One row pairs an enum value with its word in PORT.INI; nameOf searches by value when storing,
// valueOf by word when loading.
struct Named {
    int value;
    const char* name;
};
constexpr std::array<Named, 3> kStopBits = {
    {{QSerialPort::OneStop, "1"}, {QSerialPort::OneAndHalfStop, "1.5"}, {QSerialPort::TwoStop, "2"}}};
constexpr std::array<Named, 5> kParity = {{{QSerialPort::NoParity, "None"},
                                           {QSerialPort::OddParity, "Odd"},
                                           {QSerialPort::EvenParity, "Even"},
                                           {QSerialPort::MarkParity, "Mark"},
                                           {QSerialPort::SpaceParity, "Space"}}};
constexpr std::array<Named, 3> kFlow = {{{QSerialPort::NoFlowControl, "None"},
                                         {QSerialPort::HardwareControl, "Hardware"},
                                         {QSerialPort::SoftwareControl, "Software"}}};

// A value outside the table gives an empty text. Stored that way, it matches no word at the next
// load, so the then current setting is kept.
template <std::size_t N> QString nameOf(const std::array<Named, N>& table, int value)
{
    for (const Named& entry : table) {
        if (entry.value == value)
            return QString::fromLatin1(entry.name);
    }
    return {};
}

// Letter case is ignored, so "even" finds EvenParity. A missing key arrives here as an empty text,
// matches no row and returns the fallback.
template <std::size_t N> int valueOf(const std::array<Named, N>& table, const QString& name, int fallback)
{
    for (const Named& entry : table) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.value;
    }
    return fallback;
}
} // namespace

ReaderPortConfigurator::ReaderPortConfigurator(const QString& configurationFolder)
    : m_folder(configurationFolder)
{
}

QString ReaderPortConfigurator::pastaConfiguracao()
{
    // Per user and kept across reboots: the system's temporary folder is emptied at boot and
    // shared by every user.
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    QString folder = QDir(config).filePath(QStringLiteral("kolma/VORPELIN"));
    // A failure is only logged and the path is returned all the same; armazenarPortIni tries to
    // create the folder again before it writes.
    if (!QDir().mkpath(folder))
        qCWarning(lcReader) << "cannot create the reader's settings folder" << folder;
    return folder;
}

QString ReaderPortConfigurator::portIniPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("PORT.INI"));
}

QString ReaderPortConfigurator::captionAdvertencia()
{
    return QStringLiteral(".:: Advertência ::.");
}

QString ReaderPortConfigurator::mensagemPortaIndisponivel(const QString& portName)
{
    return QStringLiteral("Porta de Comunicação parametrizada \"") + portName +
           QStringLiteral("\" não existe ou está indisponível.");
}

ReaderPortConfigurator::Result
ReaderPortConfigurator::configurarPortaLeitor(ReaderPort& port, const ReaderSettings& parametros) const
{
    // Storing comes before the load further down: without a row, PORT.INI is read back in this
    // same call and must already hold the settings in use.
    if (port.isOpen()) {
        armazenarPortIni(port.settings());
        port.clearBuffers();
        port.close();
    }

    QString portName = parametros.PortaComunicacaoLeitor;
    // Without a row, the port's name is known only after the file is loaded. These settings
    // therefore reach the port before the existence check and stay on it even when the check
    // fails; with a row, a failed check leaves the port's settings as they were.
    if (!parametros.Parametrizado) {
        port.setSettings(carregarPortIni(port.settings()));
        portName = port.settings().port;
    }

    if (!port.portaSerialExiste(portName))
        return {false, mensagemPortaIndisponivel(portName)};

    if (parametros.Parametrizado)
        port.setSettings(aplicarParametros(port.settings(), parametros));

    // The start and stop texts come from parametros in both cases and are set before the port
    // opens. An exception gives ok = false with an empty warning, the same result as an open()
    // that returns false, so a caller must test ok and not only the warning.
    try {
        port.setStartText(parametros.StringInicioLeitor);
        port.setStopText(parametros.StringFimLeitor);
        return {port.open(), {}};
    } catch (...) {
        return {};
    }
}

// The settings are read after the close, so this relies on the port object still holding them
// then. A failed store is logged and not reported to the caller.
void ReaderPortConfigurator::fecharLeitor(ReaderPort& port) const
{
    port.close();
    armazenarPortIni(port.settings());
}

// Works on its own copy of current, so the caller's settings change only when it assigns the
// result.
SerialSettings ReaderPortConfigurator::aplicarParametros(SerialSettings current,
                                                         const ReaderSettings& parametros)
{
    current.port = parametros.PortaComunicacaoLeitor;

    // Only these six rates are taken from the row; 0 or 115200, for example, keeps the current
    // rate. PORT.INI is wider and accepts any positive number.
    switch (parametros.BitsSegundosLeitor) {
    case 2400:
    case 4800:
    case 9600:
    case 14400:
    case 19200:
    case 38400:
        current.baudRate = parametros.BitsSegundosLeitor;
        break;
    default:
        break;
    }

    // The range check comes before the cast because DataBits has values for 5 to 8 only; a row
    // with 0 keeps the current value.
    if (parametros.BitsDadosLeitor >= 5 && parametros.BitsDadosLeitor <= 8)
        current.dataBits = QSerialPort::DataBits(parametros.BitsDadosLeitor);

    // Comparing doubles with == works here because 1.0 and 1.5 have exact binary forms. Unlike the
    // rate and data bits, an unknown value does not keep the current setting: 0 gives two stop
    // bits.
    if (parametros.BitsParadaLeitor == 1.0)
        current.stopBits = QSerialPort::OneStop;
    else if (parametros.BitsParadaLeitor == 1.5)
        current.stopBits = QSerialPort::OneAndHalfStop;
    else
        current.stopBits = QSerialPort::TwoStop;

    // Each named parity has its case, so the row's parity replaces the current one, "none"
    // included. The flow control below follows the same rule.
    switch (parametros.ParidadeLeitor) {
    case TParidadePeriferico::ppNenhum:
        current.parity = QSerialPort::NoParity;
        break;
    case TParidadePeriferico::ppPar:
        current.parity = QSerialPort::EvenParity;
        break;
    case TParidadePeriferico::ppImpar:
        current.parity = QSerialPort::OddParity;
        break;
    case TParidadePeriferico::ppMarca:
        current.parity = QSerialPort::MarkParity;
        break;
    case TParidadePeriferico::ppEspaco:
        current.parity = QSerialPort::SpaceParity;
        break;
    }

    switch (parametros.ControleFluxoLeitor) {
    case TControleFluxo::cfNenhum:
        current.flowControl = QSerialPort::NoFlowControl;
        break;
    case TControleFluxo::cfHardware:
        current.flowControl = QSerialPort::HardwareControl;
        break;
    case TControleFluxo::cfSoftware:
        current.flowControl = QSerialPort::SoftwareControl;
        break;
    }
    return current;
}

// Begins as a copy of current and overwrites a field only when its key holds a usable value, so a
// missing or empty PORT.INI returns current unchanged.
SerialSettings ReaderPortConfigurator::carregarPortIni(const SerialSettings& current) const
{
    SerialSettings loaded = current;
    QSettings ini(portIniPath(), QSettings::IniFormat);
    ini.beginGroup(kSection);

    const QString port = ini.value(QStringLiteral("Port")).toString().trimmed();
    if (!port.isEmpty())
        loaded.port = port;

    const QString rate = ini.value(QStringLiteral("BaudRate")).toString().trimmed();
    bool ok = false;
    // "Custom" is not a number, so ok turns false and the rate is taken from CustomBaudRate, which
    // sets ok anew. Custom with 250000 loads 250000; Custom with "abc" leaves ok false and keeps
    // the current rate.
    qint32 value = rate.toInt(&ok);
    if (!ok && rate.compare(QStringLiteral("Custom"), Qt::CaseInsensitive) == 0)
        value = ini.value(QStringLiteral("CustomBaudRate")).toString().trimmed().toInt(&ok);
    if (ok && value > 0)
        loaded.baudRate = value;

    value = ini.value(QStringLiteral("DataBits")).toString().trimmed().toInt(&ok);
    if (ok && value >= 5 && value <= 8)
        loaded.dataBits = QSerialPort::DataBits(value);

    // The current value is passed as the fallback, so the cast receives either a value from the
    // table or the one already held.
    loaded.stopBits = QSerialPort::StopBits(
        valueOf(kStopBits, ini.value(QStringLiteral("StopBits")).toString().trimmed(), loaded.stopBits));
    loaded.parity = QSerialPort::Parity(
        valueOf(kParity, ini.value(QStringLiteral("Parity")).toString().trimmed(), loaded.parity));
    loaded.flowControl = QSerialPort::FlowControl(
        valueOf(kFlow, ini.value(QStringLiteral("FlowControl")).toString().trimmed(), loaded.flowControl));
    return loaded;
}

bool ReaderPortConfigurator::armazenarPortIni(const SerialSettings& settings) const
{
    // Callers carry on without it (the station is closing, or the port opens anyway): say so here.
    if (!QDir().mkpath(m_folder)) {
        qCWarning(lcReader) << "reader settings not stored: cannot create" << m_folder;
        return false;
    }
    QSettings ini(portIniPath(), QSettings::IniFormat);
    ini.beginGroup(kSection);
    ini.setValue(QStringLiteral("Port"), settings.port);
    const bool standard =
        std::find(kStandardRates.begin(), kStandardRates.end(), settings.baudRate) != kStandardRates.end();
    // 9600 is stored as BaudRate=9600 alone; 250000 becomes BaudRate=Custom plus
    // CustomBaudRate=250000. Removing the second key clears a custom rate left from an earlier
    // store.
    if (standard) {
        ini.setValue(QStringLiteral("BaudRate"), QString::number(settings.baudRate));
        ini.remove(QStringLiteral("CustomBaudRate"));
    } else {
        ini.setValue(QStringLiteral("BaudRate"), QStringLiteral("Custom"));
        ini.setValue(QStringLiteral("CustomBaudRate"), QString::number(settings.baudRate));
    }
    ini.setValue(QStringLiteral("StopBits"), nameOf(kStopBits, settings.stopBits));
    ini.setValue(QStringLiteral("DataBits"), QString::number(int(settings.dataBits)));
    ini.setValue(QStringLiteral("Parity"), nameOf(kParity, settings.parity));
    ini.setValue(QStringLiteral("FlowControl"), nameOf(kFlow, settings.flowControl));
    ini.endGroup();
    // QSettings writes lazily; sync() forces the write now, so that status() below tells whether
    // the file was really written.
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        qCWarning(lcReader) << "reader settings not stored in" << portIniPath();
        return false;
    }
    return true;
}
