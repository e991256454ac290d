// The reader port on a real pseudo-terminal (the test writes what a reader would send to the
// master side), exclusive use of the device, and the port set-up with PORT.INI.
#include "platform/FakeReaderPort.h"
#include "platform/SerialDeviceProbe.h"
#include "platform/SerialReaderPort.h"
#include "station/input/ReaderPortConfigurator.h"
#include "support/PseudoTerminal.h"
#include "support/ScopedEnv.h"
#include "support/StrictWarnings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace {
// Packets a port delivers, in order.
struct Packets {
    // The connection's context is the port, not this object, so it lasts as long as the port does.
    // The port must deliver nothing once this object is gone, because the lambda writes to its
    // list. A packet delivered before construction is not recorded.
    explicit Packets(ReaderPort& port)
    {
        QObject::connect(&port, &ReaderPort::packetReceived, &port, [this](const QString& p) { list << p; });
    }
    // Sends a last packet and waits for it, so that everything sent before has been seen.
    bool settle(PseudoTerminal& terminal)
    {
        // The terminal keeps byte order, so once END has arrived, each packet sent before it has
        // arrived too. This needs a port without a start text and with no partial text held: with
        // "56" pending, the packet would be "56END" and the wait would run out.
        if (!terminal.send(QByteArrayLiteral("END\r")))
            return false;
        // qWaitFor runs the event loop while it waits, which lets the port read and emit. It
        // returns as soon as END is listed, so 5000 ms is only the limit for a failure.
        if (!QTest::qWaitFor([this] { return list.contains(QStringLiteral("END")); }, 5000))
            return false;
        // The marker is taken out so that a test compares only its own packets. No test packet may
        // therefore be END.
        list.removeAll(QStringLiteral("END"));
        return true;
    }
    QStringList list;
};

// Prepares the port but does not open it; the caller calls open() and checks the result. Fields
// other than the port name keep the defaults of SerialSettings, and leaving out the start text
// clears one set earlier.
void openOn(ReaderPort& port, const QString& portName, const QString& startText = {})
{
    SerialSettings settings;
    settings.port = portName;
    port.setSettings(settings);
    port.setStartText(startText);
}

// The size is passed because a plain conversion from const char* stops at the first NUL. The row
// with byte 0x00 would lose everything from that byte on.
QByteArray bytes(const char* text, int size)
{
    return QByteArray(text, size);
}
} // namespace

class TestReaderPort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the first test. KOLMA_SETTINGS points the lookup of port names at a file
    // in the temporary folder, so tests can map COM names to pseudo-terminals and leave the user's
    // own settings alone.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_settingsPath = m_dir.filePath(QStringLiteral("station.ini"));
        qputenv("KOLMA_SETTINGS", QFile::encodeName(m_settingsPath));
    }
    // Runs before each test and each data row. A port mapping or PORT.INI left by an earlier test
    // would change the results, for instance of noRowNoPortIniKeepsDesignDefaults. Removing a file
    // that does not exist just returns false, which is ignored.
    void init()
    {
        failOnUnexpectedWarnings();
        QFile::remove(m_settingsPath);
        QFile::remove(m_dir.filePath(QStringLiteral("PORT.INI")));
    }

    // Each entry of "writes" is sent separately, and "packets" is the complete expected result. An
    // empty "start" means that a packet begins right after the CR of the one before it.
    void packetsFromDevice_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QByteArrayList>("writes");
        QTest::addColumn<QStringList>("packets");
        QTest::newRow("label barcode")
            << "" << QByteArrayList{"123415032025A\r"} << QStringList{"123415032025A"};
        // Packets are independent of how the bytes are grouped: "12" is held, "34\r" completes
        // 1234, "56" is held again and "78\r" completes 5678.
        QTest::newRow("packets split across writes")
            << "" << QByteArrayList{"12", "34\r56", "78\r"} << QStringList{"1234", "5678"};
        // Text before the start character is dropped, and a CR outside a packet delivers nothing,
        // so "noise" and "lost\r" vanish. The first literal is split after \x02 because the digits
        // 1234 would otherwise be read as part of the hex escape.
        QTest::newRow("start text") << "\x02"
                                    << QByteArrayList{"noise\x02"
                                                      "1234\r",
                                                      "lost\r\x02"
                                                      "XALTC\r"}
                                    << QStringList{"1234", "XALTC"};
        // Each byte becomes the character with the same number, as in Latin-1: 0xE9 gives U+00E9.
        // Decoding as UTF-8 would fail on this sequence. A NUL is ordinary packet text and does
        // not end the string.
        QTest::newRow("bytes 0x80-0xFF and NUL, one character each")
            << ""
            << QByteArrayList{bytes("\xe9\xff\x80\x00"
                                    "1\r",
                                    6)}
            << QStringList{QString::fromLatin1(bytes("\xe9\xff\x80\x00"
                                                     "1",
                                                     5))};
        // The LF after the first CR is not swallowed as part of a line end; it becomes the first
        // character of the next packet, "\n56".
        QTest::newRow("LF does not end a packet")
            << "" << QByteArrayList{"12\n34\r\n56\r"} << QStringList{"12\n34", "\n56"};
        // The limit is inclusive and does not count the CR: 1024 characters plus CR are still
        // delivered.
        QTest::newRow("1024 characters") << "" << QByteArrayList{QByteArray(1024, 'A') + "\r"}
                                         << QStringList{QString(1024, QLatin1Char('A'))};
        // One character over the limit drops the whole packet instead of cutting it to 1024.
        // Reading starts afresh after its CR, so 1234 arrives.
        QTest::newRow("1025 characters are discarded")
            << "" << QByteArrayList{QByteArray(1025, 'A') + "\r1234\r"} << QStringList{"1234"};
        // Once the limit is passed, everything up to the next CR is discarded. If the port merely
        // emptied its buffer at each 1025th character, the last 950 of the 3000 would come out as
        // a packet.
        QTest::newRow("3000 characters without CR, then a packet")
            << "" << QByteArrayList{QByteArray(3000, '7'), "\r", "1234\r"} << QStringList{"1234"};
    }
    void packetsFromDevice()
    {
        QFETCH(QString, start);
        QFETCH(QByteArrayList, writes);
        QFETCH(QStringList, packets);
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        SerialReaderPort port;
        openOn(port, terminal.slave(), start);
        QVERIFY2(port.open(), qPrintable(port.errorString()));
        Packets received(port);
        for (const QByteArray& chunk : writes) {
            QVERIFY(terminal.send(chunk));
            // Runs the event loop between writes, giving the port a chance to see the chunks as
            // separate arrivals.
            QTest::qWait(1);
        }
        // settle() sends END without a start text, and a port that waits for one would ignore it.
        // Those rows need their own marker.
        if (start.isEmpty()) {
            QVERIFY(received.settle(terminal));
        } else {
            // toLatin1 sends the start character as the single byte the port looks for. It also
            // begins a fresh packet, so END is not joined to earlier text.
            QVERIFY(terminal.send(start.toLatin1() + "END\r"));
            QTRY_VERIFY(received.list.contains(QStringLiteral("END")));
            received.list.removeAll(QStringLiteral("END"));
        }
        QCOMPARE(received.list, packets);
    }

    // Whatever the stop text was set to, the port opens with CR.
    void stopTextIsAlwaysCR()
    {
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        SerialReaderPort port;
        openOn(port, terminal.slave());
        port.setStopText(QStringLiteral("#"));
        QVERIFY(port.open());
        QCOMPARE(port.stopText(), QStringLiteral("\r"));
        Packets received(port);
        // If the "#" were still in force, the port would deliver "12" at that point. A single
        // packet containing "#" shows that only CR ends it.
        QVERIFY(terminal.send("12#34\r"));
        QVERIFY(received.settle(terminal));
        QCOMPARE(received.list, QStringList{QStringLiteral("12#34")});
    }

    // Text held when the port closes, and bytes that arrive while it is closed, are dropped.
    void reopenStartsClean()
    {
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        SerialReaderPort port;
        openOn(port, terminal.slave());
        QVERIFY(port.open());
        Packets received(port);
        QVERIFY(terminal.send("12"));
        // Gives the port time to read "12", so that the text is held in the port itself when it
        // closes. The "99\r" sent later waits in the device instead, so both places are covered.
        QTest::qWait(50);
        port.close();
        QVERIFY(terminal.send("99\r"));
        QVERIFY(port.open());
        QVERIFY(terminal.send("34\r"));
        QVERIFY(received.settle(terminal));
        // Keeping the held text would give "1234", and keeping the waiting bytes would add a
        // packet ending in 99. Only 34 was sent to the reopened port.
        QCOMPARE(received.list, QStringList{QStringLiteral("34")});
    }

    void portNamesMapToDevices()
    {
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        {
            // The inner block destroys the QSettings object, which writes its changes to the file
            // before the port looks the name up.
            QSettings ini(m_settingsPath, QSettings::IniFormat);
            ini.setValue(QStringLiteral("ports/COM3"), terminal.slave());
        }
        SerialReaderPort port;
        QVERIFY(port.portaSerialExiste(QStringLiteral("COM3")));
        // The lookup ignores case, although the key was written as COM3.
        QVERIFY(port.portaSerialExiste(QStringLiteral("com3")));
        QVERIFY(!port.portaSerialExiste(QStringLiteral("COM4")));

        openOn(port, QStringLiteral("COM4"));
        // The spy spans the failed and the successful attempt: a refused open must not emit
        // openChanged, so the count is 0 after COM4 and 1 after COM3.
        QSignalSpy opened(&port, &ReaderPort::openChanged);
        QVERIFY(!port.open());
        QVERIFY(!port.errorString().isEmpty());
        QCOMPARE(opened.count(), 0);

        openOn(port, QStringLiteral("COM3"));
        QVERIFY2(port.open(), qPrintable(port.errorString()));
        // device() gives the path the name was resolved to, not the COM name from the settings.
        QCOMPARE(port.device(), terminal.slave());
        QCOMPARE(opened.count(), 1);
        Packets received(port);
        QVERIFY(terminal.send("1234\r"));
        QVERIFY(received.settle(terminal));
        QCOMPARE(received.list, QStringList{QStringLiteral("1234")});
    }

    // The device counts as taken while any holder has it, lock file or not, also for root.
    void exclusiveUse()
    {
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        const QString device = terminal.slave();
        // The probe must let the device go again, otherwise the holder could not open it just
        // below.
        QVERIFY(SerialDeviceProbe::canOpenExclusively(device));

        SerialReaderPort holder;
        openOn(holder, device);
        QVERIFY(holder.open());
        QString reason;
        // The reason is an optional output that the probe fills in when it refuses; the other
        // calls leave it out.
        QVERIFY(!SerialDeviceProbe::canOpenExclusively(device, &reason));
        QVERIFY(!reason.isEmpty());
        SerialReaderPort second;
        openOn(second, device);
        QVERIFY(!second.open());
        QVERIFY(!second.isOpen());

        // Probing and the refused open left the holder exclusive and reading.
        QVERIFY(!SerialDeviceProbe::canOpenExclusively(device));
        // The list starts empty, and settle() succeeds only if the holder still receives bytes
        // from the terminal.
        Packets received(holder);
        QVERIFY(received.settle(terminal));

        holder.close();
        QVERIFY(SerialDeviceProbe::canOpenExclusively(device));

        // A program that opens the device without any lock.
        const int plain = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process,
        // and O_NONBLOCK keeps open() from waiting for a carrier signal.
        QVERIFY(plain >= 0);
        QVERIFY(!SerialDeviceProbe::canOpenExclusively(device));
        // Having held the device before gives no privilege: the port is refused like anyone else
        // until the plain descriptor is closed.
        QVERIFY(!holder.open());
        ::close(plain);
        QVERIFY(holder.open());
    }

    // FILE is a token, not a path; the test replaces it with a file that it creates. The other
    // rows are passed on as they stand.
    void probeRefusesWhatIsNoTerminal_data()
    {
        QTest::addColumn<QString>("device");
        QTest::newRow("empty") << "";
        QTest::newRow("missing") << "/dev/pts/no-such-terminal";
        QTest::newRow("regular file") << "FILE";
        QTest::newRow("folder") << "/tmp";
    }
    // The probe and the port must agree: whatever the probe refuses, open() refuses as well,
    // including an empty name.
    void probeRefusesWhatIsNoTerminal()
    {
        QFETCH(QString, device);
        if (device == u"FILE") {
            device = m_dir.filePath(QStringLiteral("plain.txt"));
            QFile file(device);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(!SerialDeviceProbe::canOpenExclusively(device));
        SerialReaderPort port;
        openOn(port, device);
        QVERIFY(!port.open());
    }

    // The reader goes away: one failure, the port closed, nothing else happens.
    void unpluggedReader()
    {
        // Held by pointer so that the terminal can be destroyed in the middle of the test while
        // the port is still open.
        auto terminal = std::make_unique<PseudoTerminal>();
        QVERIFY(terminal->isValid());
        SerialReaderPort port;
        openOn(port, terminal->slave());
        QVERIFY(port.open());
        QSignalSpy failed(&port, &ReaderPort::failed);
        // Created after open(), so the opening is not counted and the single change expected later
        // is the closing.
        QSignalSpy openChanged(&port, &ReaderPort::openChanged);
        Packets received(port);
        // The "56" has no CR and stays held. It must not come out as a packet when the port
        // closes.
        QVERIFY(terminal->send("1234\r56"));
        QTRY_COMPARE(received.list, QStringList{QStringLiteral("1234")});

        terminal.reset();
        // wait() notices only signals emitted after it is called. That holds here because nothing
        // runs the event loop between destroying the terminal and this line.
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.first().at(0).value<ReaderPort::Failure>(), ReaderPort::Failure::Unplugged);
        QVERIFY(!port.isOpen());
        QCOMPARE(openChanged.count(), 1);
        QCOMPARE(openChanged.first().at(0).toBool(), false);
        // Leaves time for a second failure or a late packet to show up, since the checks below are
        // about things that must not happen.
        QTest::qWait(100);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(received.list, QStringList{QStringLiteral("1234")});
        // A failed port does not block a new attempt by itself; this one is refused because the
        // device no longer exists.
        QVERIFY(!port.open());
    }

    // A receiver that closes the port on a packet gets no more packets of that arrival.
    void closingFromAPacket()
    {
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        SerialReaderPort port;
        openOn(port, terminal.slave());
        QVERIFY(port.open());
        QStringList seen;
        // The port is closed from inside its own signal. It must therefore look at its state again
        // after each packet and not go on through the bytes it has already read.
        connect(&port, &ReaderPort::packetReceived, &port, [&](const QString& packet) {
            seen << packet;
            port.close();
        });
        QVERIFY(terminal.send("1\r2\r3\r"));
        QTRY_COMPARE(seen, QStringList{QStringLiteral("1")});
        // QTRY_COMPARE stops at the first match, which is reached as soon as "1" arrives. The
        // extra wait lets a wrongly delivered "2" or "3" appear before the second comparison.
        QTest::qWait(50);
        QCOMPARE(seen, QStringList{QStringLiteral("1")});
    }

    // The first five columns are the fields of the row, the last five the settings the port must
    // be opened with.
    void appliesWorkstationRow_data()
    {
        QTest::addColumn<int>("bitsSegundos");
        QTest::addColumn<int>("bitsDados");
        QTest::addColumn<double>("bitsParada");
        QTest::addColumn<TParidadePeriferico>("paridade");
        QTest::addColumn<TControleFluxo>("fluxo");
        QTest::addColumn<qint32>("baud");
        QTest::addColumn<QSerialPort::DataBits>("dataBits");
        QTest::addColumn<QSerialPort::StopBits>("stopBits");
        QTest::addColumn<QSerialPort::Parity>("parity");
        QTest::addColumn<QSerialPort::FlowControl>("flow");
        using P = TParidadePeriferico;
        using F = TControleFluxo;
        // The port starts at 1200 baud, 7 data bits: values outside the rules keep these.
        QTest::newRow("2400 8N1") << 2400 << 8 << 1.0 << P::ppNenhum << F::cfNenhum << 2400
                                  << QSerialPort::Data8 << QSerialPort::OneStop << QSerialPort::NoParity
                                  << QSerialPort::NoFlowControl;
        QTest::newRow("4800 even, 1.5 stop")
            << 4800 << 5 << 1.5 << P::ppPar << F::cfHardware << 4800 << QSerialPort::Data5
            << QSerialPort::OneAndHalfStop << QSerialPort::EvenParity << QSerialPort::HardwareControl;
        QTest::newRow("9600 odd") << 9600 << 6 << 2.0 << P::ppImpar << F::cfSoftware << 9600
                                  << QSerialPort::Data6 << QSerialPort::TwoStop << QSerialPort::OddParity
                                  << QSerialPort::SoftwareControl;
        QTest::newRow("14400 mark") << 14400 << 7 << 1.0 << P::ppMarca << F::cfNenhum << 14400
                                    << QSerialPort::Data7 << QSerialPort::OneStop << QSerialPort::MarkParity
                                    << QSerialPort::NoFlowControl;
        QTest::newRow("19200 space") << 19200 << 8 << 1.0 << P::ppEspaco << F::cfNenhum << 19200
                                     << QSerialPort::Data8 << QSerialPort::OneStop << QSerialPort::SpaceParity
                                     << QSerialPort::NoFlowControl;
        QTest::newRow("38400") << 38400 << 8 << 1.0 << P::ppNenhum << F::cfNenhum << 38400
                               << QSerialPort::Data8 << QSerialPort::OneStop << QSerialPort::NoParity
                               << QSerialPort::NoFlowControl;
        // The accepted rates do not include 115200, although it is a common one, and 9 is not a
        // valid number of data bits. Both are ignored without a warning, while the stop bits of
        // the same row still apply.
        QTest::newRow("115200 and 9 bits keep the port's")
            << 115200 << 9 << 1.0 << P::ppNenhum << F::cfNenhum << 1200 << QSerialPort::Data7
            << QSerialPort::OneStop << QSerialPort::NoParity << QSerialPort::NoFlowControl;
        // Zero is not treated alike in all fields: a rate or data bits of 0 leave the port's
        // value, but stop bits of 0.0 select two stop bits.
        QTest::newRow("zeros: rate and bits kept, two stop bits")
            << 0 << 0 << 0.0 << P::ppNenhum << F::cfNenhum << 1200 << QSerialPort::Data7
            << QSerialPort::TwoStop << QSerialPort::NoParity << QSerialPort::NoFlowControl;
        // Each field is judged on its own: 4 data bits are ignored while the rate of 9600 from the
        // same row is applied.
        QTest::newRow("4 data bits kept")
            << 9600 << 4 << 1.0 << P::ppNenhum << F::cfNenhum << 9600 << QSerialPort::Data7
            << QSerialPort::OneStop << QSerialPort::NoParity << QSerialPort::NoFlowControl;
    }
    void appliesWorkstationRow()
    {
        FakeReaderPort port;
        SerialSettings start;
        // Start values that no accepted row sets together. Seven data bits also differ from the
        // default of 8, so a kept value can be told from a default.
        start.baudRate = 1200;
        start.dataBits = QSerialPort::Data7;
        port.setSettings(start);

        QFETCH(int, bitsSegundos);
        QFETCH(int, bitsDados);
        QFETCH(double, bitsParada);
        QFETCH(TParidadePeriferico, paridade);
        QFETCH(TControleFluxo, fluxo);
        ReaderSettings row = rowFor(QStringLiteral("COM2"));
        row.BitsSegundosLeitor = bitsSegundos;
        row.BitsDadosLeitor = bitsDados;
        row.BitsParadaLeitor = bitsParada;
        row.ParidadeLeitor = paridade;
        row.ControleFluxoLeitor = fluxo;

        const auto result = configurator().configurarPortaLeitor(port, row);
        QVERIFY(result.ok);
        QVERIFY(result.warning.isEmpty());
        QVERIFY(port.isOpen());
        // Holds the settings the fake port was opened with, so the check covers what was in force
        // at open() and not just what was set at some time.
        const SerialSettings& opened = port.openedWith();
        QCOMPARE(opened.port, QStringLiteral("COM2"));
        // QTEST compares with the data column of that name in the current row, so the expected
        // columns need no QFETCH.
        QTEST(opened.baudRate, "baud");
        QTEST(opened.dataBits, "dataBits");
        QTEST(opened.stopBits, "stopBits");
        QTEST(opened.parity, "parity");
        QTEST(opened.flowControl, "flow");
    }

    void unavailablePort()
    {
        FakeReaderPort port;
        port.setUnavailablePorts({QStringLiteral("COM3")});
        const auto result = configurator().configurarPortaLeitor(port, rowFor(QStringLiteral("COM3")));
        QVERIFY(!result.ok);
        QCOMPARE(
            result.warning,
            QStringLiteral("Porta de Comunicação parametrizada \"COM3\" não existe ou está indisponível."));
        QCOMPARE(ReaderPortConfigurator::captionAdvertencia(), QStringLiteral(".:: Advertência ::."));
        // Availability is checked before opening, so no attempt is made on a port that is reported
        // as missing.
        QCOMPARE(port.openCount(), 0);
    }

    // Without a workstation row the port takes its settings, name included, from PORT.INI.
    void noRowUsesPortIni()
    {
        SerialSettings stored;
        stored.port = QStringLiteral("COM2");
        stored.baudRate = 19200;
        stored.dataBits = QSerialPort::Data7;
        stored.stopBits = QSerialPort::OneAndHalfStop;
        stored.parity = QSerialPort::OddParity;
        stored.flowControl = QSerialPort::SoftwareControl;
        QVERIFY(configurator().armazenarPortIni(stored));

        FakeReaderPort port;
        // A default ReaderSettings stands for the missing row; compare rowFor(), which fills in
        // the fields of a real one.
        QVERIFY(configurator().configurarPortaLeitor(port, ReaderSettings{}).ok);
        QCOMPARE(port.openedWith(), stored);

        // An open port would have its settings stored on reconfiguration. Closed first, it takes
        // the name COM2 from the file as it was written above.
        port.close();
        port.setUnavailablePorts({QStringLiteral("COM2")});
        const auto result = configurator().configurarPortaLeitor(port, ReaderSettings{});
        QVERIFY(!result.ok);
        // The warning names the port that was read from PORT.INI, since the row has no name to
        // offer.
        QVERIFY(result.warning.contains(QStringLiteral("\"COM2\"")));
    }

    // With neither a row nor a file, the port is opened with the settings it already has. The test
    // relies on init() having removed PORT.INI.
    void noRowNoPortIniKeepsDesignDefaults()
    {
        FakeReaderPort port;
        QVERIFY(configurator().configurarPortaLeitor(port, ReaderSettings{}).ok);
        QCOMPARE(port.openedWith(), SerialSettings{});
    }

    // The file's keys in section ComPortLeitor, and a rate that is not a standard one.
    void portIniFile_data()
    {
        QTest::addColumn<qint32>("baud");
        QTest::addColumn<QString>("baudText");
        QTest::addColumn<QString>("customText");
        QTest::newRow("standard rate") << 9600 << "9600"
                                       << "";
        // A rate outside the standard list is stored in two keys: BaudRate holds the word Custom
        // and CustomBaudRate the number. For a standard rate the second key is empty.
        QTest::newRow("custom rate") << 250000 << "Custom"
                                     << "250000";
    }
    void portIniFile()
    {
        QFETCH(qint32, baud);
        SerialSettings settings;
        settings.port = QStringLiteral("COM4");
        settings.baudRate = baud;
        settings.parity = QSerialPort::MarkParity;
        settings.flowControl = QSerialPort::HardwareControl;
        settings.stopBits = QSerialPort::TwoStop;
        QVERIFY(configurator().armazenarPortIni(settings));

        // The keys are read by name here because storing and loading alone would still agree if
        // both used a wrong key or value text.
        QSettings ini(m_dir.filePath(QStringLiteral("PORT.INI")), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("ComPortLeitor"));
        QCOMPARE(ini.value(QStringLiteral("Port")).toString(), QStringLiteral("COM4"));
        QTEST(ini.value(QStringLiteral("BaudRate")).toString(), "baudText");
        QTEST(ini.value(QStringLiteral("CustomBaudRate")).toString(), "customText");
        QCOMPARE(ini.value(QStringLiteral("DataBits")).toString(), QStringLiteral("8"));
        QCOMPARE(ini.value(QStringLiteral("StopBits")).toString(), QStringLiteral("2"));
        QCOMPARE(ini.value(QStringLiteral("Parity")).toString(), QStringLiteral("Mark"));
        QCOMPARE(ini.value(QStringLiteral("FlowControl")).toString(), QStringLiteral("Hardware"));

        // The argument supplies the value of any key that cannot be read. Defaults are passed, so
        // the fields that differ from them must have come from the file.
        QCOMPARE(configurator().carregarPortIni(SerialSettings{}), settings);
    }

    // Unreadable values keep what the port has.
    void portIniGarbage()
    {
        QFile file(m_dir.filePath(QStringLiteral("PORT.INI")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Covers each kind of bad value: empty, not a number, a number out of range and an unknown
        // word.
        file.write(
            "[ComPortLeitor]\nPort=\nBaudRate=fast\nDataBits=12\nStopBits=3\nParity=?\nFlowControl=\n");
        file.close();
        SerialSettings current;
        current.port = QStringLiteral("COM2");
        // Port and rate are set to values of their own so that falling back to the caller's
        // settings can be told from falling back to fixed defaults.
        current.baudRate = 4800;
        QCOMPARE(configurator().carregarPortIni(current), current);
    }

    // Reconfiguring an open port stores its settings before closing it; the start text comes
    // from the row and the stop text is CR whatever the row says.
    void reconfigureOpenPort()
    {
        FakeReaderPort port;
        ReaderSettings first = rowFor(QStringLiteral("COM1"));
        first.BitsSegundosLeitor = 9600;
        QVERIFY(configurator().configurarPortaLeitor(port, first).ok);
        // The first configuration may already have cleared the buffers, so only the increase from
        // here on counts.
        const int clears = port.clearCount();

        ReaderSettings second = rowFor(QStringLiteral("COM2"));
        second.BitsSegundosLeitor = 19200;
        second.StringInicioLeitor = QStringLiteral("\x02");
        second.StringFimLeitor = QStringLiteral("#");
        QSignalSpy openChanged(&port, &ReaderPort::openChanged);
        QVERIFY(configurator().configurarPortaLeitor(port, second).ok);
        QCOMPARE(openChanged.count(), 2);         // closed, then opened again
        QVERIFY(port.clearCount() >= clears + 2); // before closing and after opening

        // What is stored is the old configuration, COM1 at 9600. Storing after the new settings
        // were applied would leave COM2 at 19200 in the file.
        const SerialSettings stored = configurator().carregarPortIni(SerialSettings{});
        QCOMPARE(stored.port, QStringLiteral("COM1"));
        QCOMPARE(stored.baudRate, 9600);
        QCOMPARE(port.openedWith().port, QStringLiteral("COM2"));
        QCOMPARE(port.openedWith().baudRate, 19200);

        QCOMPARE(port.startText(), QStringLiteral("\x02"));
        QCOMPARE(port.stopText(), QStringLiteral("\r"));
        Packets received(port);
        // "XX" comes before the start character and is dropped, and the "#" from the row's
        // StringFimLeitor is plain text, which leaves "12#3". feed() delivers at once, so no wait
        // is needed.
        port.feed("XX\x02"
                  "12#3\r");
        QCOMPARE(received.list, QStringList{QStringLiteral("12#3")});
    }

    // A port that is available but fails to open is reported only through ok. The warning stays
    // empty, unlike in unavailablePort, so a caller must not take an empty warning for success.
    void openFailureIsSwallowed()
    {
        FakeReaderPort port;
        port.setOpenError(QStringLiteral("device busy"));
        const auto result = configurator().configurarPortaLeitor(port, rowFor(QStringLiteral("COM1")));
        QVERIFY(!result.ok);
        QVERIFY(result.warning.isEmpty());
        QVERIFY(!port.isOpen());
    }

    // Closing the station: port closed, its settings stored.
    void fecharLeitor()
    {
        FakeReaderPort port;
        ReaderSettings row = rowFor(QStringLiteral("COM3"));
        row.BitsSegundosLeitor = 4800;
        QVERIFY(configurator().configurarPortaLeitor(port, row).ok);
        configurator().fecharLeitor(port);
        QVERIFY(!port.isOpen());
        // A new configurator and default settings are used, so COM3 and 4800 can only come from
        // PORT.INI.
        const SerialSettings stored = configurator().carregarPortIni(SerialSettings{});
        QCOMPARE(stored.port, QStringLiteral("COM3"));
        QCOMPARE(stored.baudRate, 4800);
    }

    // Per user and kept across reboots: the user's configuration folder, never the temporary one.
    void configurationFolderInUserConfig()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        // The lambda limits the changed environment variable to this one call, so it is restored
        // before any check can leave the test early.
        const QString folder = [&] {
            ScopedEnv home("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
            return ReaderPortConfigurator::pastaConfiguracao();
        }();
        QCOMPARE(folder, QDir(config.path()).filePath(QStringLiteral("kolma/VORPELIN")));
        // The temporary folder was empty, so asking for the path also creates the folder.
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(ReaderPortConfigurator(folder).portIniPath(), folder + QStringLiteral("/PORT.INI"));
    }

    // The whole road on a device: row -> port name -> device, packets, and a taken device.
    void configureRealPort()
    {
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        {
            QSettings ini(m_settingsPath, QSettings::IniFormat);
            ini.setValue(QStringLiteral("ports/COM1"), terminal.slave());
        }
        SerialReaderPort port;
        ReaderSettings row = rowFor(QStringLiteral("COM1"));
        row.BitsSegundosLeitor = 9600;
        row.BitsDadosLeitor = 8;
        row.BitsParadaLeitor = 1;
        QVERIFY(configurator().configurarPortaLeitor(port, row).ok);
        Packets received(port);
        QVERIFY(terminal.send("123415032025A\r"));
        QVERIFY(received.settle(terminal));
        QCOMPARE(received.list, QStringList{QStringLiteral("123415032025A")});

        SerialReaderPort other;
        // A device held by another port gives the same warning as a missing one. It is refused by
        // the availability check and so differs from the silent failure in openFailureIsSwallowed.
        const auto result = configurator().configurarPortaLeitor(other, row);
        QVERIFY(!result.ok);
        QCOMPARE(result.warning, ReaderPortConfigurator::mensagemPortaIndisponivel(QStringLiteral("COM1")));

        // Reconfiguring the open port releases and takes the device again.
        QVERIFY(configurator().configurarPortaLeitor(port, row).ok);
        // The port's own hold must not count against it: it has to be closed before availability
        // is checked, or it would find its device taken.
        QVERIFY(port.isOpen());
    }

private:
    // Builds a new object for each call, so nothing but PORT.INI in the temporary folder carries
    // over from one call to the next.
    ReaderPortConfigurator configurator() const { return ReaderPortConfigurator(m_dir.path()); }

    // A row that counts as present. Rate and data bits are left for the test to set, but the stop
    // bits must be given here because 0 would select two.
    static ReaderSettings rowFor(const QString& portName)
    {
        ReaderSettings row;
        row.Parametrizado = true;
        row.TipoLeitor = QStringLiteral("S");
        row.PortaComunicacaoLeitor = portName;
        row.BitsParadaLeitor = 1;
        return row;
    }

    // Lives as long as the test object and deletes the folder with everything in it when
    // destroyed.
    QTemporaryDir m_dir;
    QString m_settingsPath;
};

// Runs under QCoreApplication, which supplies the event loop the port needs without requiring a
// display.
QTEST_GUILESS_MAIN(TestReaderPort)
#include "tst_readerport.moc"
