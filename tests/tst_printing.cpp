// Printer ports, reprints, blank labels and the label graphics upload: files, FIFOs and
// pseudo-terminals as devices, the printer simulator over TCP (send, refuse, stall, status),
// the printing service through a private cupsd when one can run here, the last label and the
// second copy through the station, blank labels, PORT.INI and the GRF upload on the test plant.
#include "data/AppError.h"
#include "data/Global_Library.h"
#include "data/Query.h"
#include "labels/AcoesEtiquetasEstacao.h"
#include "labels/EtiquetaBranco.h"
#include "labels/ImpressaoEtiquetasEstacao.h"
#include "labels/ImpressaoGRF.h"
#include "labels/PortaImpressaoIni.h"
#include "labels/SaidaImpressora.h"
#include "labels/SegundaViaEtiqueta.h"
#include "labels/TF_ClassificacaoFinalLayout.h"
#include "labels/TF_ClassificacaoFinalSegundaVia.h"
#include "labels/TF_ImpressaoGRF7.h"
#include "labels/TF_ImpressaoGRF7_Enviar.h"
#include "labels/TF_PortaImpressao7.h"
#include "labels/TImprimeEtqClass.h"
#include "platform/EstadoImpressoraZpl.h"
#include "platform/PrinterPorts.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "station/workstation/EstacaoClassificacao.h"
#include "support/ModalWatcher.h"
#include "support/RecordingSoundPlayer.h"
#include "support/StationFixture.h"
#include "support/TestPlant.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Sends label jobs through the printer ports to files, FIFOs, pseudo-terminals, a simulated
// network printer and a scripted print client, then compares the bytes received, the operator's
// messages and the database rows. The fixture supplies the plant, the settings file and one output
// file per mapped port, and init() clears these before each test. Some tests call the label code
// directly with their own PrinterPorts, often with short time limits. Others open the station and
// answer its dialogs from a ModalWatcher callback, which runs while the click that opened the
// dialog is still waiting. This list names tables for the fixture.
const QStringList kTabelas =
    StationFixture::saveTables() +
    QStringList{
        QStringLiteral("kolma_pcp.parametro_balanca"),   QStringLiteral("kolma_ven.layout_exp"),
        QStringLiteral("kolma_ven.layout_exp_registro"), QStringLiteral("kolma_ven.layout_exp_campo"),
        QStringLiteral("kolma_ven.layout_exp_grf"),      QStringLiteral("kolma_pcp.pacote_grf"),
        QStringLiteral("kolma_pcp.arquivos_grf"),        QStringLiteral("kolma_pcp.arquivos_grf_impressao")};

// The network printer simulator as a process, its state changed through its control file.
class Simulador {
public:
    // Port 0 lets the system choose a free port, which the simulator reports through a file. The
    // constructor returns once that file has been read, so endereco() is usable right away and the
    // port mapping can be written from it.
    Simulador(const QString& pasta, const QString& modo) : m_pasta(pasta)
    {
        // The output of an earlier simulator in the same folder is removed, so recebido() starts
        // from nothing.
        QFile::remove(saida());
        // Refusing from the start would leave no port to refuse on: it listens first.
        definirModo(modo == QLatin1String("refuse") ? QStringLiteral("ok") : modo);
        m_processo.start(QStringLiteral(KOLMA_PRINTER_SIM),
                         {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--port-file"),
                          arquivo(QStringLiteral("porta")), QStringLiteral("--out"), saida(),
                          QStringLiteral("--control"), arquivo(QStringLiteral("modo"))});
        if (!m_processo.waitForStarted(5000))
            qFatal("the printer simulator did not start");
        if (!QTest::qWaitFor([this] { return QFile::exists(arquivo(QStringLiteral("porta"))); }, 5000))
            qFatal("the printer simulator did not report its port");
        QFile f(arquivo(QStringLiteral("porta")));
        f.open(QIODevice::ReadOnly);
        // The file holds the number as text with white space around it at most, hence the trim
        // before the conversion.
        porta = quint16(f.readAll().trimmed().toUInt());
        if (modo == QLatin1String("refuse"))
            definirModo(modo);
    }
    // The process is waited for before its files are touched again. The port file must go, because
    // the next constructor takes its mere existence as the sign that the new simulator is
    // listening and would read the old number.
    ~Simulador()
    {
        m_processo.kill();
        m_processo.waitForFinished(3000);
        QFile::remove(arquivo(QStringLiteral("porta")));
    }
    void definirModo(const QString& modo)
    {
        // The mode is a single line that replaces the previous one. The pause of 300 ms covers
        // about three of the simulator's polls, so the new mode is in force when this returns, and
        // qWait keeps the event loop running meanwhile.
        QFile f(arquivo(QStringLiteral("modo")));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(modo.toUtf8() + '\n');
        f.close();
        QTest::qWait(300); // the simulator reads it every 100 ms
    }
    // A missing file counts as nothing received, so a test that expects silence can compare with
    // an empty array whether or not the simulator created its output.
    QByteArray recebido() const
    {
        QFile f(saida());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString endereco() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(porta); }
    quint16 porta = 0;

private:
    // The names are fixed inside the folder: sim.porta, sim.modo and sim.prn. Two simulators alive
    // in the same folder would overwrite each other's files, so a test keeps one at a time.
    QString arquivo(const QString& nome) const { return m_pasta + QStringLiteral("/sim.") + nome; }
    QString saida() const { return arquivo(QStringLiteral("prn")); }
    QString m_pasta;
    QProcess m_processo;
};

// A pseudo-terminal standing in for a printer on a serial port: raw, so CR LF arrive unchanged.
class Pseudoterminal {
public:
    Pseudoterminal()
    {
        // The other end can be opened only after grantpt and unlockpt. O_NOCTTY keeps the terminal
        // from becoming the controlling terminal of the test process, which would let it deliver
        // signals to it.
        mestre = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(mestre);
        ::unlockpt(mestre);
        caminho = QString::fromLocal8Bit(::ptsname(mestre));
        // Held open so the terminal keeps its raw settings between the port's opens.
        escravo = ::open(::ptsname(mestre), O_RDWR | O_NOCTTY);
        // Raw mode switches off echo and the translation of line ends, which would otherwise
        // change the job on its way. The master is then made non-blocking, which ler() depends on
        // to find the end of what has arrived.
        termios t{};
        ::tcgetattr(escravo, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(escravo, TCSANOW, &t);
        ::fcntl(mestre, F_SETFL, O_NONBLOCK);
    }
    ~Pseudoterminal()
    {
        ::close(escravo);
        ::close(mestre);
    }
    // Reads until nothing more is waiting, which a non-blocking master reports as an error and not
    // as the end of the data. Bytes written after that moment are missed, so call it once the send
    // has returned.
    QByteArray ler() const
    {
        QByteArray tudo;
        char b[4096];
        QTest::qWait(50);
        for (ssize_t n; (n = ::read(mestre, b, sizeof b)) > 0;)
            tudo.append(b, n);
        return tudo;
    }
    int mestre = -1;
    int escravo = -1;
    QString caminho;
};

// Wraps the real ports and fails opening the n-th port bound (counting from 1).
class PortasFalhamNaVez : public PrinterPorts {
public:
    explicit PortasFalhamNaVez(int vez) : m_vez(vez) {}
    std::unique_ptr<PrinterPort> bind(const QString& nome) override
    {
        // The counter rises before the comparison and runs for the life of the object. With 2 the
        // first bind works, the second throws and the third works again, and so does a later
        // resend, whose bind is the fourth.
        if (++m_binds == m_vez)
            throw PrinterPortError(PrinterPort::Step::Open, QStringLiteral("negado"));
        return PrinterPorts::bind(nome);
    }

private:
    int m_vez;
    int m_binds = 0;
};
} // namespace

// The fixture, with its plant and library, is shared by the tests, and init() brings ports,
// PORT.INI and company back to a known state. A test maps the extra ports it needs before it
// sends, and changes plant data through fixture.plant().
class TestPrinting : public QObject {
    Q_OBJECT

    StationFixture fixture;
    QString diretorioOriginal;

    QString arquivo(const QString& porta) const { return fixture.printerFile(porta); }
    QByteArray impresso(const QString& porta) const { return fixture.printed(porta); }
    // The first map goes to the fixture as it is, port name to device. The second asks for a
    // status query per port: LPT2 with the value 1 becomes the setting printer_status/LPT2 = 1.
    void mapearPortas(const QMap<QString, QString>& outras = {}, const QMap<QString, QString>& estado = {})
    {
        QMap<QString, QString> chaves;
        for (auto it = estado.begin(); it != estado.end(); ++it)
            chaves.insert(QStringLiteral("printer_status/") + it.key(), it.value());
        fixture.writeSettings(outras, chaves);
    }
    Connection& conexao() { return Global_Library->DBXConnection; }

    // An empty result means the text was sent. Only AppError, the kind that carries a message for
    // the operator, is turned into text; another exception leaves the helper and fails the test.
    QString erroEnvio(PrinterPorts& portas, const QString& texto, const QString& porta)
    {
        try {
            SaidaImpressora::EnviarImpressora(portas, texto, porta);
        } catch (const AppError& e) {
            return e.message();
        }
        return {};
    }

    std::unique_ptr<TF_ClassificacaoFinal> tela() { return fixture.openStation(); }
    void semEnderecamento()
    {
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, "
                                            "utiliza_end_class_final = 0 WHERE codigo_empresa = 1"));
    }
    // Record 10 half A saved through the station, its labels then forgotten.
    void salvarRegistro10(TF_ClassificacaoFinal& form)
    {
        form.EditCracha->setText(QStringLiteral("0110") + fixture.today() + QStringLiteral("A"));
        form.LocalizaRegistroAbate();
        form.B_GravaClick();
        // The save has printed its own labels. With those files removed, what is found in them
        // later can only come from the reprint under test.
        for (const char* porta : {"LPT1", "LPT2"})
            QFile::remove(arquivo(QLatin1String(porta)));
    }
    QString registro10(const QString& colunas) { return fixture.record(10, colunas); }
    // A field layout with one register: the label "BRANCO <value of NOME>" per row.
    void layoutBranco(int id, const QString& sql, int ativo = 1)
    {
        // The description is built from the number, so layout 920 is called BRANCO 920, the text
        // that the layout field and dialog tests expect to see.
        fixture.plant().exec(
            QStringLiteral("INSERT INTO kolma_ven.layout_exp (id_layout_exp, descricao, ativo, "
                           "novo_layout, sql) VALUES (:id, 'BRANCO ' || :id, :ativo, 0, :sql)"),
            {{QStringLiteral("id"), id}, {QStringLiteral("ativo"), ativo}, {QStringLiteral("sql"), sql}});
        fixture.plant().exec(
            QStringLiteral("INSERT INTO kolma_ven.layout_exp_registro (id_layout_exp_registro, "
                           "id_layout_exp, ordem) VALUES (:id * 10, :id, 1)"),
            {{QStringLiteral("id"), id}});
        // The register number is ten times the layout's, so 920 owns register 9200. Its first
        // field is the fixed word BRANCO seven characters wide and its second the query's column
        // NOME. The six letters padded to seven and the value X give the printed line BRANCO X.
        fixture.plant().exec(
            QStringLiteral("INSERT INTO kolma_ven.layout_exp_campo (id_layout_exp_registro, ordem, "
                           "tipo, conteudo, tamanho) VALUES (:id * 10, 1, 'C', 'BRANCO', 7), "
                           "(:id * 10, 2, 'V', 'NOME', 5)"),
            {{QStringLiteral("id"), id}});
    }
    static QString consultaBranco(bool comEmpresa = true)
    {
        // The two rows X and Y appear only while the parameters are null, so a printed line proves
        // that a blank label bound no badge, date or company. The casts give each null a type,
        // which PostgreSQL could not work out from IS NULL alone. Without comEmpresa the query
        // lacks :EMPRESA, which the refusal tests need.
        return QStringLiteral(
                   "SELECT v.* FROM (VALUES (1, 'X'::varchar), (2, 'Y'::varchar)) v(origem, nome) "
                   "WHERE CAST(:CRACHA AS integer) IS NULL AND CAST(:DATA_ABATE AS timestamp) IS NULL") +
               (comEmpresa ? QStringLiteral(" AND CAST(:EMPRESA AS integer) IS NULL") : QString());
    }

    // The printing service's client as a script: it appends the job it reads to a file, then does
    // what `depois` says. Returns the file.
    QString clienteImpressao(const QByteArray& depois)
    {
        // The old job file is deleted here and the script creates it again when it runs, so its
        // existence tells whether the client was started at all. Appending keeps two jobs visible
        // as two.
        QString trabalho = fixture.filePath(QStringLiteral("lp.job"));
        const QString script = fixture.filePath(QStringLiteral("lp.sh"));
        QFile::remove(trabalho);
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the client script");
        // The script takes the whole job before it does anything else, so the job is on disk even
        // when the following lines refuse it, sleep or stay silent.
        f.write("#!/bin/sh\ncat >> '" + QFile::encodeName(trabalho) + "'\n" + depois + "\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QSettings ini(fixture.settingsPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("cups/lp"), script);
        // sync() writes the setting out now, before the test creates the ports that have to find
        // this client.
        ini.sync();
        return trabalho;
    }

    // Clicks a button of the dialog by its object name.
    static void clicar(QWidget* dialogo, const char* nome)
    {
        // Looking for QAbstractButton finds push buttons and tool buttons alike. A misspelt name
        // stops the run, as a silent return would leave a modal dialog open with nothing to close
        // it. If the button opens another dialog, click() returns after that one has closed.
        auto* b = dialogo->findChild<QAbstractButton*>(QLatin1String(nome));
        if (!b)
            qFatal("no button %s", nome);
        b->click();
    }

    // The GRF tests make their own packages.
    void semPacotesDemo()
    {
        // The links between layouts and packages go first, since they refer to the packages
        // deleted next.
        fixture.plant().exec(QStringLiteral("DELETE FROM kolma_ven.layout_exp_grf"));
        fixture.plant().exec(QStringLiteral("DELETE FROM kolma_pcp.pacote_grf"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(fixture.initTestCase(kTabelas));
        diretorioOriginal = QDir::currentPath();
        // Files that are written under a relative name now land in the fixture's folder and not
        // where the tests were started.
        QDir::setCurrent(fixture.folder());
    }
    void init()
    {
        fixture.init();
        for (const char* porta : {"LPT1", "LPT2", "TSPRN"})
            QFile::remove(arquivo(QLatin1String(porta)));
        // A port left by an earlier test would hide the case in which none has been chosen, which
        // the upload test starts from.
        QFile::remove(PortaImpressaoIni::arquivo());
        mapearPortas();
        fixture.library().SetEmpresa(1);
    }
    void cleanup() { fixture.cleanup(); }
    void cleanupTestCase()
    {
        // The folder is left before the fixture clears up, so the process does not stay in a
        // directory that may be gone.
        QDir::setCurrent(diretorioOriginal);
        fixture.cleanupTestCase();
    }

    // --- Ports ----------------------------------------------------------------------------------

    // The label sender on a file, a FIFO and a pseudo-terminal: the text as UTF-8 and CR LF.
    void senderOnDevices_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::newRow("file") << QStringLiteral("file");
        QTest::newRow("fifo") << QStringLiteral("fifo");
        QTest::newRow("pseudo-terminal") << QStringLiteral("pty");
    }
    void senderOnDevices()
    {
        QFETCH(QString, tipo);
        // The accented letters take two bytes each in UTF-8, so a conversion to a one-byte
        // character set would show. The line end is not part of the text: the sender adds it.
        const QString texto = QStringLiteral("^XA^FDPeça ação^FS^XZ");
        const QByteArray esperado = texto.toUtf8() + "\r\n";
        PrinterPorts portas;
        if (tipo == QLatin1String("file")) {
            SaidaImpressora::EnviarImpressora(portas, texto, QStringLiteral("LPT1"));
            QCOMPARE(impresso(QStringLiteral("LPT1")), esperado);
        } else if (tipo == QLatin1String("fifo")) {
            const QString fifo = fixture.filePath(QStringLiteral("lp.fifo"));
            QFile::remove(fifo);
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
            // The reading end is opened first and without blocking, which succeeds although there
            // is no writer yet. Without a reader the sender could not open the FIFO, the case that
            // portFailures covers.
            const int leitor = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
            mapearPortas({{QStringLiteral("COM1"), fifo}});
            SaidaImpressora::EnviarImpressora(portas, texto, QStringLiteral("COM1"));
            char b[256];
            const ssize_t n = ::read(leitor, b, sizeof b);
            QCOMPARE(QByteArray(b, int(n)), esperado);
            // On a FIFO zero means that no writer is left. While the sender still held it open, a
            // non-blocking read would return -1 instead.
            QCOMPARE(::read(leitor, b, sizeof b), ssize_t(0)); // closed by the sender
            ::close(leitor);
        } else {
            Pseudoterminal pty;
            mapearPortas({{QStringLiteral("COM2"), pty.caminho}});
            SaidaImpressora::EnviarImpressora(portas, texto, QStringLiteral("COM2"));
            QCOMPARE(pty.ler(), esperado);
        }
    }

    // A printer on a serial line reads at the line's speed: a job larger than what the line holds
    // goes out whole while the printer keeps reading, though that takes longer than the port's
    // time limits; one that stops reading fails within them. (A pseudo-terminal holds about
    // 17 KB, so the job is larger and read faster than a 9600 baud printer would.)
    void serialLineDrains_data()
    {
        QTest::addColumn<int>("bytesPorSegundo"); // 0: the printer stops reading
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("slow printer") << 8192 << QString();
        QTest::newRow("stopped printer")
            << 0 << QStringLiteral("Problemas ao enviar dados para a impressora !");
    }
    void serialLineDrains()
    {
        QFETCH(int, bytesPorSegundo);
        QFETCH(QString, mensagem);
        Pseudoterminal pty;
        // The line is set to 9600 baud in both directions. A pseudo-terminal does not slow down to
        // that speed, so the pace is set by the reading thread further down.
        termios t{};
        ::tcgetattr(pty.escravo, &t);
        ::cfsetospeed(&t, B9600);
        ::cfsetispeed(&t, B9600);
        ::tcsetattr(pty.escravo, TCSANOW, &t);
        mapearPortas({{QStringLiteral("COM1"), pty.caminho}});
        // The header has 25 characters and 1535 blocks of 16 follow until 24 KiB are passed, which
        // makes 24585 characters, or 24587 bytes with the line end. That is more than the terminal
        // holds, so the write cannot finish unless somebody reads.
        QString texto = QStringLiteral("~DGR:TESTE.GRF,24576,032,");
        while (texto.size() < qsizetype(24) * 1024)
            texto += QStringLiteral("0123456789ABCDEF");
        const QByteArray esperado = texto.toUtf8() + "\r\n";

        // The flag is shared by two threads and therefore atomic. The bytes read are not
        // protected: they belong to the reading thread until join() has returned.
        std::atomic<bool> parar{false};
        QByteArray lido;
        std::thread leitor([&] {
            while (!parar && lido.size() < esperado.size()) {
                char b[1024];
                // At 8192 bytes a second up to 1024 are taken every 125 ms. The 24587 bytes need
                // at least 25 rounds, about three seconds, well beyond the limits of 500 ms. At 0
                // nothing is read and the terminal stays full.
                const ssize_t n =
                    bytesPorSegundo > 0 ? ::read(pty.mestre, b, size_t(bytesPorSegundo / 8)) : 0;
                if (n > 0)
                    lido.append(b, int(n));
                std::this_thread::sleep_for(std::chrono::milliseconds(125));
            }
        });
        PrinterPorts portas(PrinterPort::Timeouts{500, 500, 500});
        QElapsedTimer relogio;
        relogio.start();
        const QString erro = erroEnvio(portas, texto, QStringLiteral("COM1"));
        const qint64 ms = relogio.elapsed();
        // On the slow row the thread ends by itself when the complete job has arrived, so the flag
        // must stay down or the tail would be left unread. The stopped row would go on for ever
        // without it.
        if (!mensagem.isEmpty())
            parar = true;
        leitor.join();
        QCOMPARE(erro, mensagem);
        if (mensagem.isEmpty())
            QCOMPARE(lido, esperado);
        else
            QVERIFY2(ms < 3000, qPrintable(QString::number(ms)));
    }

    // Only the workstation's names and those the installation maps are ports: a path or an
    // address given as the name is refused with the reason, and nothing is written there.
    void portNames_data()
    {
        QTest::addColumn<QString>("porta");
        QTest::addColumn<QString>("arquivoEsperado"); // empty: refused
        // LPT1 needs no extra mapping here, as the settings the fixture writes already send it to
        // a file. The second row expects the same file for lower case, so the name is matched
        // without regard to case.
        QTest::newRow("workstation name") << QStringLiteral("LPT1") << QStringLiteral("LPT1");
        QTest::newRow("in lower case") << QStringLiteral("lpt1") << QStringLiteral("LPT1");
        QTest::newRow("a name the installation maps")
            << QStringLiteral("ZEBRA_EXPEDICAO") << QStringLiteral("ZEBRA");
        QTest::newRow("a path") << fixture.filePath(QStringLiteral("caminho.prn")) << QString();
        QTest::newRow("a device") << QStringLiteral("/dev/null") << QString();
        QTest::newRow("a network address") << QStringLiteral("tcp://127.0.0.1:9100") << QString();
        QTest::newRow("an unknown name") << QStringLiteral("LPT1X") << QString();
    }
    void portNames()
    {
        QFETCH(QString, porta);
        QFETCH(QString, arquivoEsperado);
        // The installation's own name is mapped to a file called ZEBRA. The same mapping is
        // present on the refused rows, which shows that one extra name does not open the way for
        // others.
        mapearPortas({{QStringLiteral("ZEBRA_EXPEDICAO"), arquivo(QStringLiteral("ZEBRA"))}});
        PrinterPorts portas;
        const QString erro = erroEnvio(portas, QStringLiteral("^XA^XZ"), porta);
        if (arquivoEsperado.isEmpty()) {
            // The message names the rejected text twice: once as the port that could not be opened
            // and once, in quotes, in the sentence that lists what is allowed.
            QCOMPARE(erro,
                     QStringLiteral("Problemas ao abrir conexão com a porta ") + porta +
                         QStringLiteral(" da impressora ! \"") + porta +
                         QStringLiteral("\" não é uma porta de impressora: use PRN, TSPRN, LPT1 a LPT4, "
                                        "COM1 a COM4 ou uma porta definida nas configurações da "
                                        "instalação."));
        } else {
            QCOMPARE(erro, QString());
            QCOMPARE(impresso(arquivoEsperado), QByteArray("^XA^XZ\r\n"));
        }
        QVERIFY(!QFile::exists(fixture.filePath(QStringLiteral("caminho.prn"))));
        // init() removes the files of LPT1, LPT2 and TSPRN but not this one, so the test clears it
        // itself.
        QFile::remove(arquivo(QStringLiteral("ZEBRA")));
    }

    // A label of blanks and line ends opens nothing.    // A label of blanks and line ends opens nothing.
    void blankLabelOpensNothing()
    {
        PrinterPorts portas;
        SaidaImpressora::EnviarImpressora(portas, QStringLiteral("  \r\n \n"), QStringLiteral("LPT1"));
        // init() has deleted this file and opening the port would create it, so its absence shows
        // that the port was not even opened.
        QVERIFY(!QFile::exists(arquivo(QStringLiteral("LPT1"))));
    }

    // Failures: each with the step's message, within the time limits.
    void portFailures_data()
    {
        QTest::addColumn<QString>("porta");
        QTest::addColumn<QString>("dispositivo");
        QTest::addColumn<QString>("mensagem");
        // Two wordings tell the steps apart. Failing to open the connection with the port means
        // that the name leads to no usable device; failing to open the port means that the device
        // was known but could not be reached.
        QTest::newRow("no mapping") << QStringLiteral("LPT3") << QString()
                                    << QStringLiteral(
                                           "Problemas ao abrir conexão com a porta LPT3 da impressora !");
        QTest::newRow("FIFO nobody reads")
            << QStringLiteral("COM1") << QStringLiteral("fifo")
            << QStringLiteral("Problemas ao abrir a porta COM1 da impressora !");
        // The address lies in a range reserved for documentation, so no host answers and the
        // connection attempt has to end through the time limit or an error from the network.
        QTest::newRow("unreachable host")
            << QStringLiteral("LPT4") << QStringLiteral("tcp://192.0.2.1:9100")
            << QStringLiteral("Problemas ao abrir a porta LPT4 da impressora !");
        // The port number is missing, so the mapping is refused with the connection wording and
        // not that of a failed open.
        QTest::newRow("bad address") << QStringLiteral("LPT4") << QStringLiteral("tcp://127.0.0.1")
                                     << QStringLiteral(
                                            "Problemas ao abrir conexão com a porta LPT4 da impressora !");
    }
    void portFailures()
    {
        QFETCH(QString, porta);
        QFETCH(QString, dispositivo);
        QFETCH(QString, mensagem);
        QString caminho = dispositivo;
        if (dispositivo == QLatin1String("fifo")) {
            caminho = fixture.filePath(QStringLiteral("ninguem.fifo"));
            QFile::remove(caminho);
            // The FIFO exists but has no reader. Opening it for writing in the ordinary way would
            // block without end, so the port has to give up by itself.
            QCOMPARE(::mkfifo(QFile::encodeName(caminho).constData(), 0600), 0);
        }
        // An empty device leaves the mapping of init() as it is, in which LPT3 has no entry.
        if (!caminho.isEmpty())
            mapearPortas({{porta, caminho}});
        PrinterPorts portas(PrinterPort::Timeouts{500, 500, 500});
        QElapsedTimer relogio;
        relogio.start();
        QCOMPARE(erroEnvio(portas, QStringLiteral("^XA^XZ"), porta), mensagem);
        // The limits are half a second each. Three seconds leave room for a slow machine and still
        // catch a step that ignores its limit.
        QVERIFY2(relogio.elapsed() < 3000, qPrintable(QString::number(relogio.elapsed())));
    }

    // The status answer: each flag that loses a label, and answers that are no status.
    void statusAnswer_data()
    {
        QTest::addColumn<QByteArray>("resposta");
        QTest::addColumn<QString>("problema"); // "-" = no status answer
        // Builds the printer's three-string reply, each string framed by the control bytes 2 and
        // 3. Paper and pause are the second and third fields of the first string, head and ribbon
        // the third and fourth of the second. The control byte stands in its own literal where
        // digits follow, because a hex escape would take them in as part of the number.
        const auto r = [](char papel, char pausa, char cabeca, char fita) -> QByteArray {
            return QByteArray("\x02") + "030," + papel + ',' + pausa +
                   ",1245,000,0,0,0,000,0,0,0\x03\r\n\x02" + "001,0," + cabeca + ',' + fita +
                   ",0,2,4,0,00000000,1,000\x03\r\n\x02" + "1234,0\x03\r\n";
        };
        QTest::newRow("ready") << r('0', '0', '0', '0') << QString();
        QTest::newRow("paper out") << r('1', '0', '0', '0') << QStringLiteral("Impressora sem papel.");
        QTest::newRow("paused") << r('0', '1', '0', '0') << QStringLiteral("Impressora em pausa.");
        QTest::newRow("head open") << r('0', '0', '1', '0')
                                   << QStringLiteral("Impressora com a cabeça aberta.");
        // Two flags give one sentence, with the ribbon named before the pause whatever their order
        // in the reply.
        QTest::newRow("ribbon out and paused")
            << r('0', '1', '0', '1') << QStringLiteral("Impressora sem fita (ribbon), em pausa.");
        // This string does carry a paper-out flag, but the other two are missing. A partial reply
        // counts as no status and must not be reported as a printer without paper.
        QTest::newRow("one string only") << QByteArray("\x02"
                                                       "030,1,0\x03")
                                         << QStringLiteral("-");
        QTest::newRow("garbage") << QByteArray("HELLO") << QStringLiteral("-");
    }
    void statusAnswer()
    {
        QFETCH(QByteArray, resposta);
        QFETCH(QString, problema);
        // There are three outcomes: no value when the bytes are no status, an empty text when the
        // printer is ready, and otherwise the problem. Replacing a missing value by a dash keeps
        // it from comparing equal to the empty text of the ready row.
        const std::optional<QString> p = EstadoImpressoraZpl::problema(resposta);
        if (problema == QLatin1String("-"))
            QVERIFY(!p);
        else
            QCOMPARE(p.value_or(QStringLiteral("-")), problema);
    }

    // --- The printer simulator over TCP ---------------------------------------------------------

    void networkPrinter_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<bool>("consultaEstado");
        QTest::addColumn<QString>("mensagem"); // empty: sent
        const QString abrir = QStringLiteral("Problemas ao abrir a porta LPT2 da impressora !");
        QTest::newRow("ready") << QStringLiteral("ok") << false << QString();
        QTest::newRow("ready, status asked") << QStringLiteral("ok") << true << QString();
        // Without the status query the job goes out to a printer that has no paper and counts as
        // sent, so the warning depends on the setting and not on the printer alone.
        QTest::newRow("paper out, status not asked: sent")
            << QStringLiteral("paper-out") << false << QString();
        QTest::newRow("paper out") << QStringLiteral("paper-out") << true
                                   << abrir + QStringLiteral(" Impressora sem papel.");
        QTest::newRow("ribbon out") << QStringLiteral("ribbon-out") << true
                                    << abrir + QStringLiteral(" Impressora sem fita (ribbon).");
        QTest::newRow("head open") << QStringLiteral("head-open") << true
                                   << abrir + QStringLiteral(" Impressora com a cabeça aberta.");
        QTest::newRow("paused") << QStringLiteral("pause") << true
                                << abrir + QStringLiteral(" Impressora em pausa.");
        // A stalled printer takes the connection but does not answer. The 0,5 s in the text is the
        // limit of 500 ms given to the ports in the test.
        QTest::newRow("stalled, status asked")
            << QStringLiteral("stall") << true
            << abrir + QStringLiteral(" A impressora não informou seu estado em 0,5 s.");
        // A refused connection gives the plain message, with no reason after it, because no status
        // could be asked.
        QTest::newRow("refusing") << QStringLiteral("refuse") << false << abrir;
    }
    void networkPrinter()
    {
        QFETCH(QString, modo);
        QFETCH(bool, consultaEstado);
        QFETCH(QString, mensagem);
        // The simulator must exist before the mapping is written, since its address contains a
        // port number that is known only after it has started.
        Simulador sim(fixture.folder(), modo);
        mapearPortas({{QStringLiteral("LPT2"), sim.endereco()}},
                     {{QStringLiteral("LPT2"), consultaEstado ? QStringLiteral("1") : QStringLiteral("0")}});
        PrinterPorts portas(PrinterPort::Timeouts{500, 500, 500});
        QElapsedTimer relogio;
        relogio.start();
        QCOMPARE(erroEnvio(portas, QStringLiteral("^XA^FDetiqueta^FS^XZ"), QStringLiteral("LPT2")), mensagem);
        QVERIFY2(relogio.elapsed() < 3000, qPrintable(QString::number(relogio.elapsed())));
        // A sent job reaches the simulator's file a little after the call returns, so the success
        // case polls for it. On a failure the file must stay empty, as the state is asked before
        // the first byte of the label.
        if (mensagem.isEmpty())
            QVERIFY(QTest::qWaitFor([&] { return sim.recebido() == "^XA^FDetiqueta^FS^XZ\r\n"; }, 3000));
        else
            QCOMPARE(sim.recebido(), QByteArray());
    }

    // The simulator keeps what a connection sends last, also a "~" or "~H" that could have begun
    // a status query, and each connection's bytes stay its own.
    void simulatorConnectionEnds()
    {
        Simulador sim(fixture.folder(), QStringLiteral("ok"));
        // Sends the bytes over a connection of their own and returns when it is fully closed. The
        // state is looked at first because waitForDisconnected() returns false when the socket is
        // already unconnected.
        const auto enviar = [&](const QByteArray& bytes) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, sim.porta);
            if (!s.waitForConnected(3000))
                return false;
            s.write(bytes);
            if (!s.waitForBytesWritten(3000))
                return false;
            s.disconnectFromHost();
            return s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(3000);
        };
        // A final tilde could be the start of a status query, so the simulator may hold it back
        // for more. The end of the connection settles that it is data, and it must then appear in
        // the output.
        QVERIFY(enviar("^XA^FDum^FS^XZ~"));
        QVERIFY(QTest::qWaitFor([&] { return sim.recebido() == "^XA^FDum^FS^XZ~"; }, 3000));
        QVERIFY(enviar("X~H"));
        QVERIFY(QTest::qWaitFor([&] { return sim.recebido().endsWith("X~H"); }, 3000));
        // Put together, the ends of the last two jobs spell ~HS, which is a status query. They
        // came over different connections, so the bytes must be kept as data and not be answered.
        QVERIFY(enviar("S^XZ"));
        QVERIFY(QTest::qWaitFor([&] { return sim.recebido() == "^XA^FDum^FS^XZ~X~HS^XZ"; }, 3000));
    }

    // The line writer of field layouts tells the printer's state too.
    void lineWriterPaperOut()
    {
        Simulador sim(fixture.folder(), QStringLiteral("paper-out"));
        mapearPortas({{QStringLiteral("LPT2"), sim.endereco()}},
                     {{QStringLiteral("LPT2"), QStringLiteral("1")}});
        PrinterPorts portas(PrinterPort::Timeouts{500, 500, 500});
        // Here the port is opened as an object to write lines to, not through the static send. It
        // asks for the state in the same way but words its message as an input/output error.
        SaidaImpressora saida(portas, QStringLiteral("LPT2"));
        QString erro;
        try {
            saida.abrir();
        } catch (const AppError& e) {
            erro = e.message();
        }
        QCOMPARE(erro,
                 QStringLiteral("Erro de entrada/saída na porta LPT2 da impressora: Impressora sem papel."));
    }

    // A printer that stops reading: the write gives up within its time and the label is not lost
    // to a frozen station; once it prints again, the same label goes out.
    void stalledPrinterThenRecovers()
    {
        Simulador sim(fixture.folder(), QStringLiteral("stall"));
        mapearPortas({{QStringLiteral("LPT2"), sim.endereco()}});
        PrinterPorts portas(PrinterPort::Timeouts{500, 500, 500});
        // 16 MiB are far more than the socket buffers on both sides take. A normal label would
        // vanish into those buffers and look sent although the printer reads nothing.
        const QString grande = QString(qsizetype(16) * 1024 * 1024, QLatin1Char('G'));
        QElapsedTimer relogio;
        relogio.start();
        QCOMPARE(erroEnvio(portas, grande, QStringLiteral("LPT2")),
                 QStringLiteral("Problemas ao enviar dados para a impressora !"));
        QVERIFY2(relogio.elapsed() < 3000, qPrintable(QString::number(relogio.elapsed())));
        // The same PrinterPorts object is used again after the failure, which shows that the
        // failed send leaves nothing behind that blocks the next one.
        sim.definirModo(QStringLiteral("ok"));
        QCOMPARE(erroEnvio(portas, QStringLiteral("^XA^XZ"), QStringLiteral("LPT2")), QString());
        // The simulator may have kept some of the large job too, so only the end of its output is
        // compared.
        QVERIFY(QTest::qWaitFor([&] { return sim.recebido().endsWith("^XA^XZ\r\n"); }, 3000));
    }

    // --- The printing service -------------------------------------------------------------------

    // "TSPRN" without a mapping: a raw job on the default destination of a private cupsd whose
    // queue writes to a file.
    void defaultPrinterThroughCups()
    {
        const QString cupsd =
            QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")});
        const QString lpadmin =
            QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin")});
        if (cupsd.isEmpty() || lpadmin.isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("lp")).isEmpty())
            QSKIP("cupsd, lpadmin or lp is not installed (Debian packages cups-daemon and cups-client)");
        if (::geteuid() != 0)
            QSKIP("a private cupsd needs root here: it drops to the lp user for its backends");
        // Configuration, spool, logs, socket and the printed file live in this folder, so the
        // system's own printing service is not touched and everything disappears with the test.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString socket = dir.filePath(QStringLiteral("cups.sock"));
        const QString saida = dir.filePath(QStringLiteral("printed.prn"));
        for (const char* sub : {"cache", "spool", "log", "state", "spool/tmp", "bin/backend"})
            QDir(dir.path()).mkpath(QLatin1String(sub));
        const auto escrever = [&](const QString& nome, const QByteArray& texto) {
            QFile f(dir.filePath(nome));
            f.open(QIODevice::WriteOnly);
            f.write(texto);
        };
        // The queue's device: a backend of the test's own that appends the job to a file
        // (cupsd's own file: device skips raw jobs without a filter).
        QFile::link(QStringLiteral("/usr/lib/cups/daemon"), dir.filePath(QStringLiteral("bin/daemon")));
        // ServerBin is moved to the test's folder so that its backend is found there, and then the
        // server also looks there for its own helper programs. The links bring those back.
        QFile::link(QStringLiteral("/usr/lib/cups/filter"), dir.filePath(QStringLiteral("bin/filter")));
        // CUPS calls a backend without arguments to list its devices, which the first line
        // answers. For a job the file name is the sixth argument, or the data comes on standard
        // input if there is none. The output path is the device address without its scheme.
        escrever(QStringLiteral("bin/backend/arquivo"),
                 "#!/bin/sh\n[ $# -eq 0 ] && { echo 'direct arquivo \"Unknown\" \"Test file\"'; exit 0; }\n"
                 "out=\"${DEVICE_URI#arquivo:}\"\nif [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> "
                 "\"$out\"; fi\n");
        // CUPS runs a backend that the group and others may not use as root, so it can write into
        // the temporary folder, which is closed to other users.
        QFile::setPermissions(dir.filePath(QStringLiteral("bin/backend/arquivo")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QByteArray d = QFile::encodeName(dir.path());
        escrever(QStringLiteral("cupsd.conf"),
                 "Listen " + QFile::encodeName(socket) +
                     "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                     "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                     "<Location /admin>\nOrder allow,deny\nAllow all\n</Location>\n");
        escrever(QStringLiteral("cups-files.conf"),
                 "CacheDir " + d + "/cache\nRequestRoot " + d + "/spool\nTempDir " + d +
                     "/spool/tmp\nStateDir " + d + "/state\nServerRoot " + d + "\nServerBin " + d +
                     "/bin\nErrorLog " + d + "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " +
                     d + "/log/page_log\n");
        QProcess servidor;
        servidor.setProcessChannelMode(QProcess::MergedChannels);
        servidor.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"),
                               dir.filePath(QStringLiteral("cupsd.conf")), QStringLiteral("-s"),
                               dir.filePath(QStringLiteral("cups-files.conf"))});
        QVERIFY(servidor.waitForStarted(5000));
        // The guard is set as soon as the server runs, so a failed check or a skip further down
        // also ends it. The server is asked to stop first and killed after five seconds. The
        // variable is removed so that later tests do not look for this socket.
        const auto parar = qScopeGuard([&] {
            servidor.terminate();
            if (!servidor.waitForFinished(5000))
                servidor.kill();
            qunsetenv("CUPS_SERVER");
        });
        // The wait ends when the socket appears or when the server gives up. A server that ended
        // means the machine does not allow one, which skips the test with the server's own words
        // and does not fail it.
        if (!QTest::qWaitFor(
                [&] { return QFile::exists(socket) || servidor.state() == QProcess::NotRunning; }, 10000) ||
            servidor.state() == QProcess::NotRunning)
            QSKIP(qPrintable(QStringLiteral("a private cupsd cannot run here: ") +
                             QString::fromLocal8Bit(servidor.readAll()).trimmed()));
        // The client programs find the private server through this variable, and child processes
        // started from here on inherit it.
        qputenv("CUPS_SERVER", QFile::encodeName(socket));
        QProcess admin;
        // After -p the option -E enables the new queue and makes it accept jobs. The second call
        // makes it the default destination, which a job for TSPRN without a mapping goes to.
        admin.start(lpadmin, {QStringLiteral("-p"), QStringLiteral("etiquetas"), QStringLiteral("-E"),
                              QStringLiteral("-v"), QStringLiteral("arquivo:") + saida});
        QVERIFY(admin.waitForFinished(10000));
        QVERIFY2(admin.exitCode() == 0, admin.readAllStandardError().constData());
        admin.start(lpadmin, {QStringLiteral("-d"), QStringLiteral("etiquetas")});
        QVERIFY(admin.waitForFinished(10000));
        QVERIFY2(admin.exitCode() == 0, admin.readAllStandardError().constData());

        // The third limit is the one for closing. It is the longest here because the job is handed
        // to the printing service when the port is closed.
        PrinterPorts portas(PrinterPort::Timeouts{3000, 3000, 10000});
        const QString texto = QStringLiteral("^XA^FDPeça^FS^XZ");
        QCOMPARE(erroEnvio(portas, texto, QStringLiteral("TSPRN")), QString());
        // The service prints after it has accepted the job, so a successful send does not mean
        // that the file is there yet.
        QVERIFY2(QTest::qWaitFor([&] { return QFileInfo(saida).size() > 0; }, 15000),
                 qPrintable(QString::fromLocal8Bit(servidor.readAll())));
        QFile f(saida);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), texto.toUtf8() + "\r\n");

        // A queue that refuses jobs: the close's message.
        admin.start(
            QStandardPaths::findExecutable(QStringLiteral("cupsreject"), {QStringLiteral("/usr/sbin")}),
            {QStringLiteral("etiquetas")});
        // From now on the queue refuses jobs while the server keeps running, so the client ends
        // with an error and the sender reports it from its closing step.
        QVERIFY(admin.waitForFinished(10000));
        QCOMPARE(erroEnvio(portas, texto, QStringLiteral("TSPRN")),
                 QStringLiteral("Problemas ao fechar a conexão com a impressora !"));
    }

    // The client of the printing service: a job it accepted is not a failure, also when it takes
    // its time to end; one it refuses fails; one it leaves unanswered is not killed (it may still
    // queue the job) and the operator is told so, within the close's time.
    void printingServiceHandOver_data()
    {
        QTest::addColumn<QByteArray>("depois");
        QTest::addColumn<QString>("mensagem");
        const QString fechar = QStringLiteral("Problemas ao fechar a conexão com a impressora !");
        // The request line is the sign of acceptance. The client sleeps for two seconds after it,
        // and the sender must not wait for that.
        QTest::newRow("accepted, the client still running")
            << QByteArray("echo 'request id is etiquetas-7 (0 file(s))'; sleep 2") << QString();
        // A client that ends with 0 has accepted the job even if it printed nothing.
        QTest::newRow("accepted without a word") << QByteArray("exit 0") << QString();
        QTest::newRow("refused")
            << QByteArray("echo 'lp: Destination \"etiquetas\" is not accepting jobs.' >&2; exit 1")
            << fechar;
        // With neither a word nor an exit, the sender cannot know whether the job is queued. Its
        // message therefore adds a warning to check the printer before printing again, as a blind
        // reprint could give two labels.
        QTest::newRow("no answer")
            << QByteArray("sleep 2")
            << fechar + QStringLiteral(" O serviço de impressão não confirmou o trabalho em 0,5 s; ele ainda "
                                       "pode ser impresso: confira a impressora antes de reimprimir.");
    }
    void printingServiceHandOver()
    {
        QFETCH(QByteArray, depois);
        QFETCH(QString, mensagem);
        const QString trabalho = clienteImpressao(depois);
        // Closing gets 500 ms, which is the 0,5 s in the expected text.
        PrinterPorts portas(PrinterPort::Timeouts{3000, 3000, 500});
        const QString texto = QStringLiteral("^XA^FDPeça^FS^XZ");
        QElapsedTimer relogio;
        relogio.start();
        QCOMPARE(erroEnvio(portas, texto, QStringLiteral("TSPRN")), mensagem);
        // The limit lies below the script's two seconds of sleep, so a sender that waited for the
        // client to end would be caught.
        QVERIFY2(relogio.elapsed() < 1500, qPrintable(QString::number(relogio.elapsed())));
        QFile f(trabalho);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The client must have received the complete job on every row, the refused and the
        // unanswered one included.
        QCOMPARE(f.readAll(), texto.toUtf8() + "\r\n");
    }

    // A field-layout job that fails on its second copy never reaches the printing service: no
    // first half of a job is queued.
    void failedJobNeverQueued()
    {
        const QString trabalho = clienteImpressao("exit 0");
        // The data query fails the third time it runs: once to learn its columns, then per copy.
        layoutBranco(950,
                     QStringLiteral("SELECT v.* FROM (VALUES (1, 'X'::varchar)) v(origem, nome) "
                                    "WHERE CAST(:CRACHA AS varchar) IS NOT NULL AND CAST(:DATA_ABATE AS "
                                    "date) IS NOT NULL AND CAST(:EMPRESA AS integer) IS NOT NULL AND 1 / "
                                    "(3 - CAST(set_config('kolma.teste_passes', (coalesce(nullif("
                                    "current_setting('kolma.teste_passes', true), ''), '0')::int + "
                                    "1)::text, false) AS integer)) IS NOT NULL"));
        // The counter lives in a setting of the database session, and the query adds 1 to it on
        // each run and divides by 3 minus the result. From 0 the divisors are 2 when the columns
        // are read, 1 for the first copy and 0 for the second, which fails there.
        Query(conexao(), QStringLiteral("SELECT set_config('kolma.teste_passes', '0', false)")).exec();
        PrinterPorts portas;
        TImprimeEtqClass job(conexao(), portas);
        job.IDLayout = 950;
        job.DataAbate = QDate::currentDate();
        job.QtdeEtiqueta = 2;
        // One printer entry sends the job to TSPRN, which has no mapping here and therefore goes
        // to the scripted client.
        job.Config[0] = TLayoutEtq{0, QStringLiteral("TSPRN"), QStringLiteral("1"), false, false, false};
        QString erro;
        try {
            job.imprimirEtiquetas(nullptr, QStringLiteral("0110"), false, false, {}, {});
        } catch (const AppError& e) {
            erro = e.message();
        }
        QVERIFY2(erro.contains(QLatin1String("division by zero")), qPrintable(erro));
        // The first copy was produced without error before the second failed. No job file means
        // that the client was not even started, so the job is held back until it is complete.
        QVERIFY(!QFile::exists(trabalho));

        // The same job whole is queued whole.
        Query(conexao(), QStringLiteral("SELECT set_config('kolma.teste_passes', '-9', false)")).exec();
        // From -9 the counter reaches -8, -7 and -6, which gives the divisors 11, 10 and 9, so no
        // run fails and both copies arrive as one job.
        job.imprimirEtiquetas(nullptr, QStringLiteral("0110"), false, false, {}, {});
        QFile f(trabalho);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("BRANCO X\r\nBRANCO X\r\n"));
    }

    // --- Last label -----------------------------------------------------------------------------

    // One printer: no port question, the last half's labels, one copy, a second copy registered.
    void lastLabelOnePrinter()
    {
        semEnderecamento();
        fixture.plant().exec(QStringLiteral(
            "UPDATE kolma_pec.parametros SET quantidade_etiquetas = 3 WHERE codigo_empresa = 1"));
        RecordingSoundPlayer sons;
        ModalWatcher watcher;
        auto form = tela();
        const int vazio = form->cmbPorta2->findText(QString());
        // Choosing the blank entry leaves the station with one printer. A change made by code does
        // not raise activated, which Qt keeps for a choice by the user, so the signal is sent by
        // hand.
        form->cmbPorta2->setCurrentIndex(vazio);
        Q_EMIT form->cmbPorta2->activated(vazio);
        salvarRegistro10(*form);
        // Dialogs seen while the station opened and saved are counted first, so the next
        // comparison concerns the reprint alone.
        const int vistos = watcher.count();
        form->b_UltimaEtiqueta->click();
        QCOMPARE(watcher.count(), vistos);
        const QString lpt1 = QString::fromUtf8(impresso(QStringLiteral("LPT1")));
        // Three copies are configured, which would give nine labels for the three pieces. The
        // reprint makes one copy of each.
        QCOMPARE(lpt1.count(QStringLiteral("^XA")), 3); // three pieces, one copy
        QCOMPARE(lpt1.count(QStringLiteral("BANDA A")), 3);
        // The first value is the printed mark and the second the number of second copies, raised
        // by this reprint.
        QCOMPARE(registro10(QStringLiteral("imprimiu, segunda_via")), QStringLiteral("1|1"));
    }

    // Two printers: the ports dialog decides.
    void lastLabelTwoPrinters_data()
    {
        QTest::addColumn<QString>("escolha"); // "ambas", "LPT2" or "sair"
        QTest::addColumn<int>("lpt1");
        QTest::addColumn<int>("lpt2");
        // With both printers the three pieces are split two and one, as in a normal save. Choosing
        // LPT2 prints its single piece and drops the others; leaving prints nothing.
        QTest::newRow("both") << QStringLiteral("ambas") << 2 << 1;
        QTest::newRow("printer 2 only") << QStringLiteral("LPT2") << 0 << 1;
        QTest::newRow("leave") << QStringLiteral("sair") << 0 << 0;
    }
    void lastLabelTwoPrinters()
    {
        QFETCH(QString, escolha);
        QFETCH(int, lpt1);
        QFETCH(int, lpt2);
        semEnderecamento();
        RecordingSoundPlayer sons;
        QStringList itens;
        QString selecionadaAoAbrir;
        // The callback answers the ports dialog according to the row and confirms every other
        // dialog with OK, so one that belongs to the save does not stop the test.
        ModalWatcher watcher([&](QWidget* d) {
            if (d->objectName() != QLatin1String("F_ClassificacaoFinalPortasImpressoras")) {
                ModalWatcher::pressOk(d);
                return;
            }
            auto* lista = d->findChild<QListWidget*>(QStringLiteral("lstPortas"));
            for (int i = 0; i < lista->count(); ++i)
                itens << lista->item(i)->text();
            // The initial choice is noted before the row changes it, as the dialog must open with
            // both printers selected.
            selecionadaAoAbrir = d->findChild<QRadioButton*>(QStringLiteral("rbAmbas"))->isChecked()
                                     ? QStringLiteral("ambas")
                                     : QStringLiteral("porta");
            if (escolha == QLatin1String("sair")) {
                clicar(d, "btnSair");
                return;
            }
            if (escolha != QLatin1String("ambas")) {
                // The single-port option is ticked before an entry of the list is picked, as the
                // list names the port for that option.
                d->findChild<QRadioButton*>(QStringLiteral("rbPorta"))->setChecked(true);
                lista->setCurrentItem(lista->findItems(escolha, Qt::MatchExactly).first());
            }
            // F9 prints, where other tests click the button, so the key is covered as well.
            QTest::keyClick(d, Qt::Key_F9);
        });
        auto form = tela();
        salvarRegistro10(*form);
        form->b_UltimaEtiqueta->click();
        QCOMPARE(itens, (QStringList{QStringLiteral("LPT1"), QStringLiteral("LPT2")}));
        QCOMPARE(selecionadaAoAbrir, QStringLiteral("ambas"));
        QCOMPARE(QString::fromUtf8(impresso(QStringLiteral("LPT1"))).count(QStringLiteral("^XA")), lpt1);
        QCOMPARE(QString::fromUtf8(impresso(QStringLiteral("LPT2"))).count(QStringLiteral("^XA")), lpt2);
    }

    // Alt+Ú and the reader's code reach the button.
    void lastLabelByKeyAndReaderCode()
    {
        semEnderecamento();
        RecordingSoundPlayer sons;
        ModalWatcher watcher([](QWidget* d) {
            if (d->objectName() == QLatin1String("F_ClassificacaoFinalPortasImpressoras"))
                clicar(d, "btnSair");
            else
                ModalWatcher::pressOk(d);
        });
        auto form = tela();
        int cliques = 0;
        // The test counts clicks on the button and not labels; the ports dialog that follows is
        // left without printing.
        connect(form->b_UltimaEtiqueta, &QToolButton::clicked, this, [&] { ++cliques; });
        form->activateWindow();
        // The shortcut is sent to the form after activation, because Qt delivers shortcuts to the
        // active window. The click is then waited for and not assumed to have happened at once.
        QTest::keyClick(form.get(), Qt::Key_Uacute, Qt::AltModifier);
        QTRY_COMPARE(cliques, 1);
    }

    // A label lost to a printer out of paper after a save: the classification stands, the
    // operator is told why, and "Última Etiqueta" prints it once the paper is back.
    void paperOutAfterSaveThenLastLabel()
    {
        semEnderecamento();
        Simulador sim(fixture.folder(), QStringLiteral("paper-out"));
        // The status query is switched on for LPT2. Without it the label would be sent to the
        // empty printer and the save would look complete.
        mapearPortas({{QStringLiteral("LPT2"), sim.endereco()}},
                     {{QStringLiteral("LPT2"), QStringLiteral("1")}});
        RecordingSoundPlayer sons;
        ModalWatcher watcher([](QWidget* d) {
            if (d->objectName() == QLatin1String("F_ClassificacaoFinalPortasImpressoras")) {
                d->findChild<QRadioButton*>(QStringLiteral("rbPorta"))->setChecked(true);
                auto* lista = d->findChild<QListWidget*>(QStringLiteral("lstPortas"));
                lista->setCurrentItem(lista->findItems(QStringLiteral("LPT2"), Qt::MatchExactly).first());
                clicar(d, "btnImprime");
            } else {
                ModalWatcher::pressOk(d);
            }
        });
        auto form = tela();
        // The limits are set on the station's own ports after it has opened, so the save and the
        // later reprint both use one second.
        form->etiquetas().portas().setTimeouts(PrinterPort::Timeouts{1000, 1000, 1000});
        form->EditCracha->setText(QStringLiteral("0110") + fixture.today() + QStringLiteral("A"));
        form->LocalizaRegistroAbate();
        form->B_GravaClick();
        QCOMPARE(watcher.last().message,
                 QStringLiteral("Problemas ao abrir a porta LPT2 da impressora ! Impressora sem papel."));
        QCOMPARE(watcher.last().fontSize, 12);
        // The label is printed after the classification was stored, so the record stays classified
        // although the operator was told of a failure.
        QCOMPARE(registro10(QStringLiteral("classificado")), QStringLiteral("1"));
        // The state was asked before the label was sent, so not one byte of it reached the
        // printer.
        QCOMPARE(sim.recebido(), QByteArray());

        sim.definirModo(QStringLiteral("ok"));
        const int vistos = watcher.count();
        form->b_UltimaEtiqueta->click();
        QCOMPARE(watcher.count(), vistos + 1); // the ports dialog, no message
        // The third piece is the one that belongs to LPT2, and it arrives with the half that was
        // saved.
        QVERIFY(
            QTest::qWaitFor([&] { return sim.recebido().contains("Peça 3: Dianteiro - BANDA A"); }, 3000));
    }

    // --- Second copy ----------------------------------------------------------------------------

    void secondCopyCode_data()
    {
        QTest::addColumn<QString>("codigo"); // %1 = today as DDMMYYYY
        QTest::addColumn<int>("resultado");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("banda");
        using R = SegundaViaEtiqueta::Resultado;
        // The full code has 13 characters: four of badge, eight of date and the letter of the
        // half, which comes back separately.
        QTest::newRow("full code") << QStringLiteral("0110%1B") << int(R::Imprimir) << QString()
                                   << QStringLiteral("B");
        // Without the letter the code is still good, but the half comes back empty and the caller
        // has to decide what to print.
        QTest::newRow("12 characters: no half")
            << QStringLiteral("0110%1") << int(R::Imprimir) << QString() << QString();
        // The date is a real one but not the day asked for, which is a different result from text
        // that is no date and has a message that shows the date in readable form.
        QTest::newRow("another day") << QStringLiteral("011001012020A") << int(R::DataDiferente)
                                     << QStringLiteral("Data Etiqueta Inválida :01/01/2020") << QString();
        // The middle eight characters would mean day 99 of month 99. A badge with nothing after it
        // ends in the same result.
        QTest::newRow("not a date") << QStringLiteral("011099992020A") << int(R::DataInvalida)
                                    << QStringLiteral("Data inválida") << QString();
        QTest::newRow("badge only") << QStringLiteral("0110") << int(R::DataInvalida)
                                    << QStringLiteral("Data inválida") << QString();
        QTest::newRow("not classified") << QStringLiteral("0111%1A") << int(R::NaoEncontrado)
                                        << QStringLiteral("Cracha não encontrado!") << QString();
        // Blanks alone count as empty, a result of its own that carries no message.
        QTest::newRow("empty") << QStringLiteral("   ") << int(R::Vazio) << QString() << QString();
    }
    void secondCopyCode()
    {
        QFETCH(QString, codigo);
        QFETCH(int, resultado);
        QFETCH(QString, mensagem);
        QFETCH(QString, banda);
        // Record 10, badge 0110, is marked as classified now, and badge 0111 is cleared in the
        // next statement. This separates the two rows on the mark and not on whether the carcass
        // exists.
        fixture.plant().exec(
            QStringLiteral("UPDATE kolma_pec.registro_abate SET classificado = 1, data_classificacao = "
                           "LOCALTIMESTAMP WHERE id_registro_abate = 10"));
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.registro_abate SET classificado = 0 WHERE "
                                            "substr(cracha, 1, 4) = '0111' AND data_abate = CURRENT_DATE"));
        // Only codes with the placeholder go through arg(), which would warn about a text that has
        // none.
        const SegundaViaEtiqueta::Verificacao v = SegundaViaEtiqueta::verificar(
            conexao(), codigo.contains(QLatin1String("%1")) ? codigo.arg(fixture.today()) : codigo,
            QDate::currentDate());
        QCOMPARE(int(v.resultado), resultado);
        QCOMPARE(v.mensagem, mensagem);
        QCOMPARE(v.banda, banda);
        // The badge returned may be longer than the four digits typed, so only its beginning is
        // compared.
        if (v.resultado == SegundaViaEtiqueta::Resultado::Imprimir)
            QVERIFY(v.cracha.startsWith(QLatin1String("0110")));
    }

    // What the code field takes.
    void secondCopyField()
    {
        TF_ClassificacaoFinalSegundaVia dialogo(conexao(), QDate::currentDate());
        dialogo.show();
        auto* campo = dialogo.findChild<QLineEdit*>(QStringLiteral("edtCodigo"));
        QTest::keyClicks(campo, QStringLiteral("01x1-0 ab c"));
        // The x, the hyphen, the blanks and the c are dropped, while the digits and the letters of
        // the two halves stay, turned to upper case.
        QCOMPARE(campo->text(), QStringLiteral("0110AB"));
        // The two digits in another script are dropped too. A test for digits in general would
        // accept them, although they cannot appear in a badge or a date.
        QCOMPARE(SegundaViaEtiqueta::filtrar(QStringLiteral("0110١٢ab")), QStringLiteral("0110AB"));
    }

    // Through the station: another day's code keeps the dialog with the field emptied; the
    // 12-character code prints both halves (the job binds "AB") with the configured copies.
    void secondCopyThroughStation()
    {
        semEnderecamento();
        RecordingSoundPlayer sons;
        QStringList mensagens;
        bool campoVazio = false;
        bool painelPortas = false;
        // The wrong code opens a message box while this callback is still at work on its dialog,
        // so the callback is entered a second time for the box. The box is therefore recognised
        // first.
        ModalWatcher watcher([&](QWidget* d) {
            if (auto* caixa = qobject_cast<QMessageBox*>(d)) {
                mensagens << caixa->text();
                ModalWatcher::pressOk(d);
                return;
            }
            if (d->objectName() != QLatin1String("F_ClassificacaoFinalSegundaVia")) {
                ModalWatcher::pressOk(d);
                return;
            }
            painelPortas = d->findChild<QWidget*>(QStringLiteral("pnlPortas"))->isVisible();
            auto* campo = d->findChild<QLineEdit*>(QStringLiteral("edtCodigo"));
            campo->setText(QStringLiteral("011001012020A"));
            QTest::keyClick(d, Qt::Key_F9);
            // After the refusal the field must be empty and the dialog still open, which is noted
            // before the next code is set.
            campoVazio = campo->text().isEmpty() && d->isVisible();
            // The second code carries no half, so the dialog accepts it, closes and the job covers
            // A and B.
            campo->setText(QStringLiteral("0110") + fixture.today());
            QTest::keyClick(d, Qt::Key_F9);
        });
        auto form = tela();
        salvarRegistro10(*form);
        form->b_SegundaVia->click();
        QCOMPARE(mensagens, QStringList{QStringLiteral("Data Etiqueta Inválida :01/01/2020")});
        QVERIFY(campoVazio);
        QVERIFY(painelPortas);
        const QString lpt1 = QString::fromUtf8(impresso(QStringLiteral("LPT1")));
        const QString lpt2 = QString::fromUtf8(impresso(QStringLiteral("LPT2")));
        // Three pieces for two halves make six labels. LPT1 takes two pieces of each half, which
        // is four, and LPT2 the remaining two.
        QCOMPARE(lpt1.count(QStringLiteral("BANDA A")), 2);
        QCOMPARE(lpt1.count(QStringLiteral("BANDA B")), 2);
        QCOMPARE(lpt2.count(QStringLiteral("BANDA A")) + lpt2.count(QStringLiteral("BANDA B")), 2);
        // Both halves are printed by one request, which counts as one second copy.
        QCOMPARE(registro10(QStringLiteral("segunda_via")), QStringLiteral("1"));
    }

    // --- Blank labels ---------------------------------------------------------------------------

    void layoutField_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<QString>("mensagem");
        // An empty field and 0 both mean that no layout is chosen. They are valid and show a dash,
        // while a number that cannot be used is invalid and comes with a message.
        QTest::newRow("empty") << QString() << true << QStringLiteral("-") << QString();
        QTest::newRow("zero") << QStringLiteral("0") << true << QStringLiteral("-") << QString();
        QTest::newRow("active") << QStringLiteral("920") << true << QStringLiteral("BRANCO 920") << QString();
        QTest::newRow("missing") << QStringLiteral("929") << false << QStringLiteral("-")
                                 << QStringLiteral("Layout (929) inexistente! Por favor, verifique!");
        QTest::newRow("inactive") << QStringLiteral("921") << false << QStringLiteral("-")
                                  << QStringLiteral(
                                         "O Layout (921) encontra-se inativo! Por favor, verifique! ");
    }
    void layoutField()
    {
        QFETCH(QString, numero);
        QFETCH(bool, valido);
        QFETCH(QString, descricao);
        QFETCH(QString, mensagem);
        // Layout 920 is active, 921 is made inactive, and 929 is deliberately not created for the
        // row about a missing one.
        layoutBranco(920, consultaBranco());
        layoutBranco(921, consultaBranco(), 0);
        const EtiquetaBranco::Layout r = EtiquetaBranco::validarLayout(conexao(), numero);
        QCOMPARE(r.valido, valido);
        QCOMPARE(r.descricao, descricao);
        QCOMPARE(r.mensagem, mensagem);
        // For an inactive layout the lookup of an active description gives an empty text, so a
        // caller cannot offer it by mistake.
        QCOMPARE(EtiquetaBranco::descricaoAtiva(conexao(), 921), QString());
    }

    // Quantity 0 prints one pass, through the station's button and the layout dialog; the
    // port is printer 1's list and nothing is registered on a carcass.
    void blankLabelsQuantityZero()
    {
        layoutBranco(920, consultaBranco());
        // Layout 920 becomes the company's classification layout, so the dialog opens with it and
        // the callback does not have to type a number.
        fixture.plant().exec(
            QStringLiteral("UPDATE kolma_pec.parametros SET utiliza_etiquetas_simultaneas = 0, "
                           "layout_etiqueta_classificacao = 920 WHERE codigo_empresa = 1"));
        RecordingSoundPlayer sons;
        QString descricao;
        // It starts as true, so the check for a hidden port list fails if the dialog did not open
        // at all.
        bool portaVisivel = true;
        ModalWatcher watcher([&](QWidget* d) {
            if (d->objectName() == QLatin1String("F_ClassificacaoFinalLayout")) {
                descricao = d->findChild<QLabel*>(QStringLiteral("lblDescricao"))->text();
                portaVisivel = d->findChild<QComboBox*>(QStringLiteral("cmbPorta"))->isVisible();
                d->findChild<QSpinBox*>(QStringLiteral("spnQuantidade"))->setValue(0);
                clicar(d, "btnOk");
                return;
            }
            ModalWatcher::pressOk(d);
        });
        auto form = tela();
        // A fingerprint of all carcass rows in a fixed order is taken before printing. Any value
        // changed by the blank labels, on whatever carcass, would alter it.
        const QString antes =
            fixture.plant()
                .scalar(QStringLiteral("SELECT md5(string_agg(r::text, '|' ORDER BY "
                                       "id_registro_abate)) FROM kolma_pec.registro_abate r"))
                .toString();
        // The pause the station makes around blank labels is set to 0 so that the test does not
        // spend time on it.
        form->findChild<AcoesEtiquetasEstacao*>(QStringLiteral("AcoesEtiquetas"))->esperaEtiquetaBrancoMs = 0;
        form->b_EtiquetaBranco->click();
        QCOMPARE(descricao, QStringLiteral("BRANCO 920"));
        QVERIFY(!portaVisivel);
        // The rows come only with the three parameters null; quantity 0 is one pass.
        QCOMPARE(impresso(QStringLiteral("LPT1")), QByteArray("BRANCO X\r\nBRANCO Y\r\n"));
        QCOMPARE(form->estacao().porta, QStringLiteral("LPT1"));
        QCOMPARE(form->estacao().layout_impressao, 920.0);
        // Printing leaves a date of use on the layout, the one trace in the database that this
        // test looks for.
        QVERIFY(!fixture.plant()
                     .scalar(QStringLiteral("SELECT data_utilizacao FROM kolma_ven.layout_exp WHERE "
                                            "id_layout_exp = 920"))
                     .isNull());
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral("SELECT md5(string_agg(r::text, '|' ORDER BY id_registro_abate)) "
                                            "FROM kolma_pec.registro_abate r"))
                     .toString(),
                 antes);
    }

    // Every active layout of the demo plant, through the station's button: the layout dialog comes with
    // printer 1 chosen, and a layout that names BANDA (or any parameter a blank label cannot know) prints
    // with it null. The one demo layout without :EMPRESA keeps its refusal.
    void blankLabelsDemoLayouts()
    {
        Query ativos(conexao(), QStringLiteral("SELECT id_layout_exp, sql FROM kolma_ven.layout_exp "
                                               "WHERE ativo = 1 ORDER BY id_layout_exp"));
        ativos.exec();
        QList<int> layouts;
        QStringList consultas;
        while (ativos.next()) {
            layouts << ativos.value(0).toInt();
            consultas << ativos.value(1).toString();
        }
        // These two checks guard the test itself: with too few layouts, or none that names :BANDA,
        // the loop below would pass without covering what it is for.
        QVERIFY(layouts.size() >= 4);
        QVERIFY(consultas.join(QLatin1Char(' ')).contains(QStringLiteral(":BANDA")));
        // The dates of use are cleared, so a date found later must come from this test.
        fixture.plant().exec(QStringLiteral("UPDATE kolma_ven.layout_exp SET data_utilizacao = NULL"));
        auto form = tela();
        form->findChild<AcoesEtiquetasEstacao*>(QStringLiteral("AcoesEtiquetas"))->esperaEtiquetaBrancoMs = 0;
        for (int i = 0; i < layouts.size(); ++i) {
            const int layout = layouts.at(i);
            QFile::remove(arquivo(QStringLiteral("LPT1")));
            QString portaEscolhida;
            // A new watcher for each layout keeps its list of seen dialogs free of those from the
            // previous round.
            ModalWatcher watcher([&](QWidget* d) {
                if (d->objectName() == QLatin1String("F_ClassificacaoFinalLayout")) {
                    portaEscolhida = d->findChild<QComboBox*>(QStringLiteral("cmbPorta"))->currentText();
                    d->findChild<QLineEdit*>(QStringLiteral("edtLayout"))->setText(QString::number(layout));
                    d->findChild<QSpinBox*>(QStringLiteral("spnQuantidade"))->setValue(1);
                    clicar(d, "btnOk");
                    return;
                }
                ModalWatcher::pressOk(d);
            });
            form->b_EtiquetaBranco->click();
            const QString n = QString::number(layout);
            QCOMPARE(portaEscolhida, QStringLiteral("LPT1"));
            QCOMPARE(form->estacao().porta, QStringLiteral("LPT1"));
            QStringList mensagens;
            // The layout dialog appears in the list as well and is left out, so that only messages
            // to the operator remain.
            for (const ModalWatcher::Seen& visto : watcher.seen()) {
                if (visto.objectName != QLatin1String("F_ClassificacaoFinalLayout"))
                    mensagens << visto.message;
            }
            const bool usado = !fixture.plant()
                                    .scalar(QStringLiteral("SELECT data_utilizacao FROM kolma_ven.layout_exp "
                                                           "WHERE id_layout_exp = ") +
                                            n)
                                    .isNull();
            // A layout without :EMPRESA has to fail completely: the one message, no date of use
            // and no output.
            if (!consultas.at(i).contains(QStringLiteral(":EMPRESA"))) {
                QCOMPARE(mensagens,
                         QStringList{
                             QStringLiteral("Atenção! Parametro Empresa, não localizado no Layoult ") + n});
                QVERIFY(!usado);
                QVERIFY(impresso(QStringLiteral("LPT1")).isEmpty());
                continue;
            }
            QVERIFY2(mensagens.isEmpty(), qPrintable(n + QStringLiteral(": ") + mensagens.join(u'|')));
            QVERIFY2(usado, qPrintable(n));
            // No badge matches a null one: the demo's queries give no row, so nothing carries data.
            QVERIFY2(!impresso(QStringLiteral("LPT1")).contains("0110"), qPrintable(n));
        }
    }

    // The three parameter checks, in order; nothing written and the port closed.
    void blankLabelsParameters_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("mensagem");
        // This query names the badge and the date but not the company, so it passes the first two
        // checks and stops at the last.
        QTest::newRow("no :EMPRESA") << consultaBranco(false)
                                     << QStringLiteral(
                                            "Atenção! Parametro Empresa, não localizado no Layoult 922");
        // The query lacks the badge and the company, and the message speaks of the badge, so the
        // badge is checked first. The next row has the badge alone and must stop at the date,
        // which places the company last.
        QTest::newRow("no :CRACHA")
            << QStringLiteral("SELECT 1 origem, 'x'::varchar nome WHERE :DATA_ABATE IS NULL")
            << QStringLiteral("Atenção! Parametro cracha, não localizado no Layoult 922");
        QTest::newRow("no :DATA_ABATE")
            << QStringLiteral("SELECT 1 origem, 'x'::varchar nome WHERE :CRACHA::int IS NULL")
            << QStringLiteral("Atenção! Parametro Data Abate, não localizado no Layoult 922");
    }
    void blankLabelsParameters()
    {
        QFETCH(QString, sql);
        QFETCH(QString, mensagem);
        layoutBranco(922, sql);
        const QString fifo = fixture.filePath(QStringLiteral("branco.fifo"));
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // A FIFO with a waiting reader shows two things at once. Written bytes would be returned
        // by the read below, and a writer still holding it open would give an error instead of 0.
        const int leitor = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        mapearPortas({{QStringLiteral("COM3"), fifo}});
        PrinterPorts portas;
        QString erro;
        try {
            EtiquetaBranco::ImprimirEtiquetaBranco(conexao(), portas, nullptr, 922, QStringLiteral("COM3"), 1,
                                                   0);
        } catch (const AppError& e) {
            erro = e.message();
        }
        QCOMPARE(erro, mensagem);
        char b[16];
        QCOMPARE(::read(leitor, b, sizeof b), ssize_t(0)); // nothing written, writer closed
        ::close(leitor);
    }

    // The layout dialog: the port is required once the list shows; leaving the field checks it.
    void layoutDialog()
    {
        layoutBranco(921, consultaBranco(), 0);
        TF_ClassificacaoFinalLayout dialogo(conexao());
        dialogo.adicionarPorta(QStringLiteral("LPT1"));
        dialogo.adicionarPorta(QStringLiteral("LPT2"));
        dialogo.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialogo));
        auto* campo = dialogo.findChild<QLineEdit*>(QStringLiteral("edtLayout"));
        auto* porta = dialogo.findChild<QComboBox*>(QStringLiteral("cmbPorta"));
        // With two ports added the list is shown and starts on the first of them.
        QVERIFY(porta->isVisible());
        QCOMPARE(porta->currentText(), QStringLiteral("LPT1"));
        // Index 0 is the blank entry placed before the ports, so this takes the choice away again.
        porta->setCurrentIndex(0);
        ModalWatcher watcher;
        clicar(&dialogo, "btnOk");
        QCOMPARE(watcher.count(), 1);
        QCOMPARE(watcher.last().message,
                 QStringLiteral("É necessário informar a porta onde será realizada a impressão."));
        QCOMPARE(watcher.last().icon, QStringLiteral("warning"));
        QVERIFY(dialogo.isVisible());

        // The message box took the activation with it. The field checks its number on losing the
        // focus, so the dialog must be active again and the field must really have the focus
        // first.
        dialogo.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialogo));
        campo->setFocus();
        QTRY_VERIFY(campo->hasFocus());
        campo->setText(QStringLiteral("921"));
        // Moving to the port list makes the layout field lose the focus, which starts its check
        // without a click on OK.
        porta->setFocus(); // leaving the field
        // The check may run a little after the focus has changed, so the second message is waited
        // for.
        QTRY_COMPARE(watcher.count(), 2);
        QCOMPARE(watcher.last().message,
                 QStringLiteral("O Layout (921) encontra-se inativo! Por favor, verifique! "));
        QCOMPARE(dialogo.findChild<QLabel*>(QStringLiteral("lblDescricao"))->text(), QStringLiteral("-"));

        porta->setCurrentText(QStringLiteral("LPT2"));
        clicar(&dialogo, "btnOk");
        QCOMPARE(dialogo.result(), int(QDialog::Accepted));
        QCOMPARE(dialogo.porta(), QStringLiteral("LPT2"));
    }

    // --- PORT.INI -------------------------------------------------------------------------------

    void portIni()
    {
        {
            // The block closes the file before the dialog reads it. The port is followed by a line
            // end and a second line, neither of which may become part of its name.
            QFile f(PortaImpressaoIni::arquivo());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[PORTA] LPT2\r\nresto\r\n");
        }
        TF_PortaImpressao7 dialogo;
        dialogo.show();
        QCOMPARE(dialogo.porta(), QStringLiteral("LPT2"));

        auto* lista = dialogo.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        // An empty choice is refused with a message and leaves the dialog open.
        lista->setCurrentText(QString());
        ModalWatcher watcher;
        clicar(&dialogo, "btnOk");
        QCOMPARE(watcher.count(), 1);
        QCOMPARE(watcher.last().message, QStringLiteral("A porta de impressão não foi selecionada!"));
        QVERIFY(dialogo.isVisible());

        // A path or an address is no port name: refused, PORT.INI unchanged.
        for (const QString& nome :
             {fixture.filePath(QStringLiteral("grf.prn")), QStringLiteral("tcp://10.0.0.5:9100")}) {
            lista->setCurrentText(nome);
            clicar(&dialogo, "btnOk");
            // The text comes from the same function that the printer ports use, so the dialog and
            // a failed send explain a bad name in the same words.
            QCOMPARE(watcher.last().message, PrinterPorts::textoNomeDesconhecido(nome));
            QVERIFY(dialogo.isVisible());
            QCOMPARE(PortaImpressaoIni::ler().value_or(QString()), QStringLiteral("LPT2"));
        }
        // One message for the empty choice and one for each of the two bad names make three.
        QCOMPARE(watcher.count(), 3);

        lista->setCurrentText(QStringLiteral("COM4"));
        clicar(&dialogo, "btnOk");
        QVERIFY(!dialogo.isVisible());
        QFile f(PortaImpressaoIni::arquivo());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Saving writes the file anew as a single entry without a line end, and the old second
        // line is gone.
        QCOMPARE(f.readAll(), QByteArray("[PORTA] COM4"));
        QCOMPARE(PortaImpressaoIni::ler().value_or(QString()), QStringLiteral("COM4"));
    }

    // --- Graphics upload ------------------------------------------------------------------------

    void graphicsUpload()
    {
        semPacotesDemo();
        // Package 901 (two files, one with CR LF and non-ASCII text), 902 (one file) linked to
        // layout 5; package 903 without files.
        const QString grf1 = QStringLiteral("~DGR:LOGO.GRF,00004,001,\r\nF0F0\r\n~DGR:Ç.GRF,2,1,FF");
        fixture.plant().exec(
            QStringLiteral("INSERT INTO kolma_pcp.pacote_grf (id_pacote_grf, descricao) VALUES "
                           "(901, 'PACOTE UM'), (902, 'PACOTE DOIS'), (903, 'PACOTE VAZIO')"));
        fixture.plant().exec(
            QStringLiteral("INSERT INTO kolma_pcp.arquivos_grf (id_arquivos_grf, id_pacote_grf, "
                           "nome_arquivo, arquivo) VALUES (9011, 901, 'LOGO.GRF', :a), (9012, 901, "
                           "'SELO.GRF', '~DGR:SELO.GRF,1,1,0F'), (9021, 902, 'MARCA.GRF', "
                           "'~DGR:MARCA.GRF,1,1,AA')"),
            {{QStringLiteral("a"), grf1}});
        fixture.plant().exec(QStringLiteral("DELETE FROM kolma_ven.layout_exp_grf WHERE id_layout_exp = 5"));
        // Package 902 belongs to layout 5 and 901 to layout 6, so preparing for layout 5 must mark
        // 902 and leave 901 alone.
        fixture.plant().exec(
            QStringLiteral("INSERT INTO kolma_ven.layout_exp_grf (id_layout_exp, id_pacote_grf) VALUES "
                           "(5, 902), (6, 901)"));
        // The layouts are prepared before abrir(), which loads the packages and sets the marks
        // from them.
        ImpressaoGRF::prepararLayouts(conexao(), 5);
        // The second port bound will fail. Each file binds the port anew, so this hits the second
        // file and leaves the first and third alone.
        PortasFalhamNaVez portas(2);
        ImpressaoGRF grf(conexao(), portas);
        grf.abrir();
        QList<int> marcados;
        for (const ImpressaoGRF::Pacote& p : std::as_const(grf.pacotes)) {
            if (p.selecionado == 1)
                marcados << p.id.toInt();
        }
        QCOMPARE(marcados, QList<int>{902});
        QCOMPARE(grf.layouts.size(), 1);
        QCOMPARE(grf.layouts.first().id.toInt(), 5);

        // No PORT.INI: nothing happens.
        QCOMPARE(int(grf.carregarArquivos().carga), int(ImpressaoGRF::Carga::SemPorta));
        PortaImpressaoIni::gravar(QStringLiteral("LPT1"));

        // The empty package alone.
        grf.desmarcarTodos();
        // The packages are listed in the order of their numbers and the demo's were deleted, so
        // index 2 is package 903, the one without files.
        grf.pacotes[2].selecionado = 1;
        const ImpressaoGRF::ResultadoCarga vazio = grf.carregarArquivos();
        QCOMPARE(int(vazio.carga), int(ImpressaoGRF::Carga::SemArquivos));
        QCOMPARE(vazio.mensagem, QStringLiteral("É Necessário selecionar ao menos um pacote com arquivo!"));

        // Invert: 901 and 902; three files, the second bind fails.
        grf.inverterSelecao();
        const ImpressaoGRF::ResultadoCarga carga = grf.carregarArquivos();
        QCOMPARE(int(carga.carga), int(ImpressaoGRF::Carga::Pronta));
        QCOMPARE(carga.porta, QStringLiteral("LPT1"));
        QCOMPARE(grf.arquivos.size(), 3);
        // A file that has not been sent yet has a status of 254 blanks and not an empty text.
        QCOMPARE(grf.arquivos.first().status, QString(254, QLatin1Char(' ')));
        const ImpressaoGRF::ResultadoEnvio envio = grf.enviar(carga.porta);
        QCOMPARE(envio.falhas, 1);
        QCOMPARE(envio.mensagem,
                 QStringLiteral("Procedimento de Envio concluído com falhas, verifique e tente novamente!"));
        QCOMPARE(envio.log.size(), 3);
        // The refusal that the test's ports raise on opening appears in the log as denied access
        // for that file. The third file is still sent after it.
        QVERIFY2(envio.log.at(1).startsWith(QLatin1String("FALHA: Acesso Negado. Arquivo ")),
                 qPrintable(envio.log.at(1)));
        QCOMPARE(grf.arquivos.at(1).status, QStringLiteral("Falhou"));
        QCOMPARE(grf.arquivos.at(0).status, QStringLiteral("Enviado com sucesso!"));
        // Success takes the mark off and failure keeps it. That is what makes a second call to
        // enviar() a retry of the failed files alone.
        QCOMPARE(grf.arquivos.at(0).selecionado, 0);
        QCOMPARE(grf.arquivos.at(1).selecionado, 1);
        // The stored content, unchanged, one after the other.
        QByteArray esperado;
        // Files 0 and 2 were sent. Their content is expected exactly as stored, with its own line
        // ends and accented letter, and nothing is added between or after them, unlike the line
        // end that a label gets.
        for (int i : {0, 2})
            esperado += fixture.plant()
                            .scalar(QStringLiteral("SELECT arquivo FROM kolma_pcp.arquivos_grf WHERE "
                                                   "id_arquivos_grf = :id"),
                                    {{QStringLiteral("id"), grf.arquivos.at(i).id}})
                            .toString()
                            .toUtf8();
        QCOMPARE(impresso(QStringLiteral("LPT1")), esperado);
        // Two rows are expected, one per file that was sent. Each keeps the package's description
        // and the file's name with the workstation, the port, the user and a date; the failed file
        // has no row.
        QCOMPARE(fixture.plant().scalar(
                     QStringLiteral("SELECT string_agg(concat_ws('|', id_arquivos_grf, descricao_pacote, "
                                    "nome_arquivo, estacao_trabalho, porta_impressao, usuario_impressao "
                                    "= '%1', data_impressao IS NOT NULL), ';' ORDER BY "
                                    "id_arquivos_grf_impressao) FROM kolma_pcp.arquivos_grf_impressao")
                         .arg(fixture.plant().operatorUser())),
                 QVariant(QStringLiteral("%1|%2|%3|ESTACAO01|LPT1|t|t;%4|%5|%6|ESTACAO01|LPT1|t|t")
                              .arg(grf.arquivos.at(0).id.toString(), grf.arquivos.at(0).descricaoPacote,
                                   grf.arquivos.at(0).nome, grf.arquivos.at(2).id.toString(),
                                   grf.arquivos.at(2).descricaoPacote, grf.arquivos.at(2).nome)));

        // Again: only the failed one goes.
        const ImpressaoGRF::ResultadoEnvio segunda = grf.enviar(carga.porta);
        QCOMPARE(segunda.falhas, 0);
        QCOMPARE(segunda.log.size(), 1);
        QCOMPARE(segunda.mensagem, QStringLiteral("Procedimento de Envio concluído!"));
        // The two rows of the first round and the one of the retry make three.
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral("SELECT count(*) FROM kolma_pcp.arquivos_grf_impressao"))
                     .toInt(),
                 3);
        // Nothing marked any more.
        QVERIFY(grf.enviar(carga.porta).nenhumMarcado);

        // Leaving clears the rows stored under key 99, the selection that prepararLayouts() and
        // the upload worked with, so the next user of the session starts without them.
        grf.sair();
        Query chave99(conexao(), QStringLiteral("SELECT count(*) FROM kolma.clausula_in WHERE chave = 99"));
        QCOMPARE(chave99.scalar().toInt(), 0);
    }

    // "PRN" sends the graphics to the default printer; "GENERIC" fails every file with its box.
    void graphicsPorts()
    {
        semPacotesDemo();
        fixture.plant().exec(
            QStringLiteral("INSERT INTO kolma_pcp.pacote_grf (id_pacote_grf, descricao) VALUES (901, 'P')"));
        fixture.plant().exec(
            QStringLiteral("INSERT INTO kolma_pcp.arquivos_grf (id_arquivos_grf, id_pacote_grf, "
                           "nome_arquivo, arquivo) VALUES (9011, 901, 'A.GRF', '~DGR:A.GRF,1,1,FF')"));
        // TSPRN, the default printer, is mapped to a file, so what is sent to PRN can be read back
        // from there.
        mapearPortas({{QStringLiteral("TSPRN"), arquivo(QStringLiteral("TSPRN"))}});
        ImpressaoGRF::prepararLayouts(conexao(), 5);
        PrinterPorts portas;
        ImpressaoGRF grf(conexao(), portas);
        grf.abrir();
        grf.selecionarTodos();
        PortaImpressaoIni::gravar(QStringLiteral("GENERIC"));
        ImpressaoGRF::ResultadoCarga carga = grf.carregarArquivos();
        QStringList caixas;
        // The callback receives the text meant for a message box, which lets the test collect it
        // without opening one. The same text also goes into the log with the file's name.
        const ImpressaoGRF::ResultadoEnvio generico =
            grf.enviar(carga.porta, [&](const QString& texto) { caixas << texto; });
        QCOMPARE(caixas, QStringList{QStringLiteral("Porta inválida! (GENERIC)")});
        QCOMPARE(generico.log,
                 QStringList{QStringLiteral("FALHA: Porta inválida! (GENERIC). Arquivo A.GRF")});

        PortaImpressaoIni::gravar(QStringLiteral("PRN"));
        // The files are loaded again so that the new entry in PORT.INI is picked up and the failed
        // file is offered once more.
        carga = grf.carregarArquivos();
        QCOMPARE(grf.enviar(carga.porta).falhas, 0);
        // The graphic arrives without an added line end, unlike a label.
        QCOMPARE(impresso(QStringLiteral("TSPRN")), QByteArray("~DGR:A.GRF,1,1,FF"));
        // The log keeps the name chosen by the user, PRN, and not the port that it stands for.
        QCOMPARE(fixture.plant().scalar(
                     QStringLiteral("SELECT porta_impressao FROM kolma_pcp.arquivos_grf_impressao")),
                 QVariant(QStringLiteral("PRN")));

        // A path written into PORT.INI is no port: the file fails saying so, nothing is written there.
        const QString caminho = fixture.filePath(QStringLiteral("grf.prn"));
        // The text is written to PORT.INI directly, past the dialog that would refuse it, so the
        // check at sending time is tested by itself.
        PortaImpressaoIni::gravar(caminho);
        carga = grf.carregarArquivos();
        const ImpressaoGRF::ResultadoEnvio recusado = grf.enviar(carga.porta);
        QCOMPARE(recusado.log, QStringList{QStringLiteral("FALHA: \"") + caminho +
                                           QStringLiteral("\" não é uma porta de impressora: use PRN, TSPRN, "
                                                          "LPT1 a LPT4, COM1 a COM4 ou uma porta definida "
                                                          "nas configurações da instalação. Arquivo A.GRF")});
        QVERIFY(!QFile::exists(caminho));
    }

    // A file deleted after the list was read fails: nothing is sent and nothing logged as sent.
    void graphicsFileGone()
    {
        semPacotesDemo();
        fixture.plant().exec(
            QStringLiteral("INSERT INTO kolma_pcp.pacote_grf (id_pacote_grf, descricao) VALUES (901, 'P')"));
        fixture.plant().exec(
            QStringLiteral("INSERT INTO kolma_pcp.arquivos_grf (id_arquivos_grf, id_pacote_grf, "
                           "nome_arquivo, arquivo) VALUES (9011, 901, 'A.GRF', '~DGR:A.GRF,1,1,FF')"));
        ImpressaoGRF::prepararLayouts(conexao(), 5);
        PrinterPorts portas;
        ImpressaoGRF grf(conexao(), portas);
        grf.abrir();
        grf.selecionarTodos();
        PortaImpressaoIni::gravar(QStringLiteral("LPT1"));
        const ImpressaoGRF::ResultadoCarga carga = grf.carregarArquivos();
        QCOMPARE(grf.arquivos.size(), 1);
        // The row disappears between loading the list and sending. The upload has to read the
        // content at the moment of sending to notice it.
        fixture.plant().exec(
            QStringLiteral("DELETE FROM kolma_pcp.arquivos_grf WHERE id_arquivos_grf = 9011"));
        const ImpressaoGRF::ResultadoEnvio envio = grf.enviar(carga.porta);
        QCOMPARE(envio.falhas, 1);
        QCOMPARE(envio.log, QStringList{QStringLiteral(
                                "FALHA: O arquivo não existe mais no banco de dados. Arquivo A.GRF")});
        QCOMPARE(grf.arquivos.first().status, QStringLiteral("Falhou"));
        // The file stays marked as after other failures, so the user still sees what did not go
        // out.
        QCOMPARE(grf.arquivos.first().selecionado, 1);
        QCOMPARE(impresso(QStringLiteral("LPT1")), QByteArray());
        // A row in this table says that a graphic was printed, so a failed file must not leave
        // one.
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral("SELECT count(*) FROM kolma_pcp.arquivos_grf_impressao"))
                     .toInt(),
                 0);
    }

    // The demo's logo: the stored GRF is the encoder's output for the picture in share/, stored in
    // the printer's flash memory (E:, kept across power cycles), and every resolution of the demo
    // template recalls it from there.
    void demoLogo()
    {
        QProcess encoder;
        // The encoder runs on the picture in the source folder, whose path is taken from
        // KOLMA_SOURCE_DIR, so the variable must be set for this test.
        encoder.start(QStringLiteral(KOLMA_GRF_ENCODE), {qEnvironmentVariable("KOLMA_SOURCE_DIR") +
                                                             QStringLiteral("/share/labels/logo-kolma.png"),
                                                         QStringLiteral("LOGO_KOLMA.GRF")});
        QVERIFY(encoder.waitForFinished(10000));
        QCOMPARE(encoder.exitCode(), 0);
        const QByteArray grf = encoder.readAllStandardOutput();
        // The header tells the printer the total number of bytes and the bytes per row. 1936
        // divided by 22 gives 88 rows, and 22 bytes hold 176 dots.
        QVERIFY(grf.startsWith("~DGE:LOGO_KOLMA.GRF,01936,022,"));
        // The comparison is byte for byte, so a changed picture or encoder also requires the
        // stored graphic to be renewed.
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral("SELECT arquivo FROM kolma_pcp.arquivos_grf WHERE nome_arquivo = "
                                            "'LOGO_KOLMA.GRF'"))
                     .toString()
                     .toUtf8(),
                 grf);
        // The logo's package must be linked to layout 5, which is what marks it for upload when
        // that layout is in use.
        QCOMPARE(
            fixture.plant()
                .scalar(QStringLiteral("SELECT count(*) FROM kolma_ven.layout_exp_grf g JOIN "
                                       "kolma_pcp.arquivos_grf a USING (id_pacote_grf) WHERE g.id_layout_exp "
                                       "= 5 AND a.nome_arquivo = 'LOGO_KOLMA.GRF'"))
                .toInt(),
            1);
        // The three templates recall the graphic under the same name from the same memory. The
        // last two numbers enlarge it: 1,1 is its stored size, and 3,3 keeps the printed size
        // similar on the 600 dpi head, whose dots are smaller.
        QCOMPARE(
            fixture.plant()
                .scalar(QStringLiteral("SELECT count(*) FROM kolma_ven.layout_exp WHERE id_layout_exp = 5 "
                                       "AND layout_etiqueta LIKE '%^XGE:LOGO_KOLMA.GRF,1,1^FS%' AND "
                                       "layout_etiqueta_300dpi LIKE '%^XGE:LOGO_KOLMA.GRF,%' AND "
                                       "layout_etiqueta_600dpi LIKE '%^XGE:LOGO_KOLMA.GRF,3,3^FS%'"))
                .toInt(),
            1);
    }

    // The dialogs: the station's button, the preselection shown, port, files and send.
    void graphicsUploadDialogs()
    {
        semEnderecamento();
        semPacotesDemo();
        fixture.plant().exec(
            QStringLiteral("INSERT INTO kolma_pcp.pacote_grf (id_pacote_grf, descricao) VALUES "
                           "(901, 'P1'), (902, 'P2')"));
        fixture.plant().exec(
            QStringLiteral("INSERT INTO kolma_pcp.arquivos_grf (id_arquivos_grf, id_pacote_grf, "
                           "nome_arquivo, arquivo) VALUES (9011, 901, 'A.GRF', 'AAA'), (9021, 902, "
                           "'B.GRF', 'BBB')"));
        fixture.plant().exec(QStringLiteral("DELETE FROM kolma_ven.layout_exp_grf WHERE id_layout_exp = 5"));
        fixture.plant().exec(QStringLiteral("INSERT INTO kolma_ven.layout_exp_grf VALUES (5, 902)"));
        RecordingSoundPlayer sons;
        QStringList marcas;
        QString log;
        QStringList caixas;
        // The dialogs are nested. Clicking the port button opens the port dialog, and clicking the
        // files button opens the sending dialog, whose button ends in a message box. The callback
        // is entered anew for each of them while the outer click waits, so the three clicks on the
        // package dialog run strictly one after the other.
        ModalWatcher watcher([&](QWidget* d) {
            if (auto* caixa = qobject_cast<QMessageBox*>(d)) {
                caixas << caixa->text();
                ModalWatcher::pressOk(d);
            } else if (d->objectName() == QLatin1String("F_ImpressaoGRF7")) {
                auto* grade = d->findChild<QTableWidget*>(QStringLiteral("grdPacotes"));
                for (int i = 0; i < grade->rowCount(); ++i) {
                    // Packages numbered below 901 are passed over, so that packages other than the
                    // two inserted here would not affect the list. A marked one is noted as 902=1
                    // and an unmarked one as 901=0.
                    if (grade->item(i, 1)->text().toInt() >= 901)
                        marcas << grade->item(i, 1)->text() + QLatin1Char('=') +
                                      QString::number(grade->item(i, 0)->checkState() == Qt::Checked);
                }
                clicar(d, "btnPorta");
                clicar(d, "btnArquivos");
                clicar(d, "btnSair");
            } else if (d->objectName() == QLatin1String("F_PortaImpressao7")) {
                // The port goes into PORT.INI through its own dialog, and the upload that follows
                // must already use it.
                ModalWatcher::choosePort(d, QStringLiteral("LPT2"));
            } else if (d->objectName() == QLatin1String("F_ImpressaoGRF7_Enviar")) {
                clicar(d, "btnEnviar");
                // The log is read while the sending dialog is still open, since its contents
                // belong to the dialog.
                log = static_cast<TF_ImpressaoGRF7_Enviar*>(d)->log();
                clicar(d, "btnSair");
            } else {
                ModalWatcher::pressOk(d);
            }
        });
        auto form = tela();
        form->B_CarregarGRF->click();
        QVERIFY(marcas.contains(QStringLiteral("902=1")));
        QVERIFY(marcas.contains(QStringLiteral("901=0")));
        QCOMPARE(log, QStringLiteral("SUCESSO: Arquivo B.GRF OK!"));
        QCOMPARE(caixas, QStringList{QStringLiteral("Procedimento de Envio concluído!")});
        // Only the preselected package was sent, so the file holds B's content and nothing of A's.
        QCOMPARE(impresso(QStringLiteral("LPT2")), QByteArray("BBB"));
    }
};

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
