// The station's check without its screen (the launcher's --check): every check passing on a
// station that has what it needs (the test plant, a printer file and the network printer
// simulator answering its status query, the serial reader on a pseudo-terminal, both fake
// services as processes), then each failing, one fault at a time, with its fix; the launcher run
// without a display, its exit code, and no secret in what it prints.
#include "station/workstation/VerificacaoEstacao.h"
#include "support/PseudoTerminal.h"
#include "support/ServiceSimulator.h"
#include "support/StationFixture.h"
#include "support/StrictWarnings.h"
#include "support/TestPlant.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <functional>
#include <memory>

// Runs the station's check list in process and compares which items pass or fail. The simulators
// and the pseudo-terminal start once for the whole run, while init puts the plant rows, the
// settings and the simulator modes back to a passing state before each test and each data row. A
// fault is stored in the test table as a function taking the test object, so it acts when its row
// runs, after init, and not when the table is built. The last test covers the same ground from
// outside, starting the launcher as a process and judging its exit code and output.
class TestCheck;
using Falha = std::function<void(TestCheck&)>;
// Lets QTest keep a Falha in a data column and hand it back through QFETCH. The macro specialises
// a Qt template, so it stays at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Falha)

namespace {
// The network printer simulator as a process; its state through its control file.
class Impressora {
public:
    // Port 0 leaves the choice of port to the simulator, which reports it in the port file, so
    // parallel runs don't compete for a fixed number.
    explicit Impressora(const QString& pasta) : m_pasta(pasta)
    {
        // The control file is written before the process starts, so the simulator finds a mode at
        // its first read.
        modo(QStringLiteral("ok"));
        m_processo.start(QStringLiteral(KOLMA_PRINTER_SIM),
                         {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--port-file"),
                          arquivo(QStringLiteral("porta")), QStringLiteral("--out"),
                          arquivo(QStringLiteral("prn")), QStringLiteral("--control"),
                          arquivo(QStringLiteral("modo"))});
        // The process and then its port file get up to 5 seconds each. Failure ends the whole test
        // program, because init needs the printer before every test.
        if (!m_processo.waitForStarted(5000) ||
            !QTest::qWaitFor([this] { return QFile::exists(arquivo(QStringLiteral("porta"))); }, 5000))
            qFatal("the printer simulator did not start");
        QFile f(arquivo(QStringLiteral("porta")));
        if (f.open(QIODevice::ReadOnly))
            porta = quint16(f.readAll().trimmed().toUInt());
    }
    ~Impressora()
    {
        // Killed and then waited for here, because destroying a QProcess that still runs draws a
        // Qt warning.
        m_processo.kill();
        m_processo.waitForFinished(3000);
    }
    // Changes the state of the running simulator without a restart. The file holds one line at a
    // time: "ok" written after "paper-out" leaves nothing of the longer word.
    void modo(const QString& linha)
    {
        QFile f(arquivo(QStringLiteral("modo")));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(linha.toUtf8() + '\n');
        // Closing flushes the buffered line, so it comes before the wait. Otherwise the simulator
        // could read an empty file and the caller would go on with the old state.
        f.close();
        QTest::qWait(300); // read every 100 ms
    }
    QString endereco() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(porta); }
    quint16 porta = 0;

private:
    // The prefix keeps this simulator's files apart from the others in the shared folder: "porta"
    // becomes impressora.porta.
    QString arquivo(const QString& nome) const { return m_pasta + QStringLiteral("/impressora.") + nome; }
    QString m_pasta;
    QProcess m_processo;
};
} // namespace

// The fault functions reach the private members below because their lambdas are written inside a
// member function of this class. One defined outside it would not compile.
class TestCheck : public QObject {
    Q_OBJECT

    StationFixture fixture;
    // Held by pointer because the simulators need the fixture's folder, which is ready only once
    // initTestCase has run.
    std::unique_ptr<Impressora> impressora;
    std::unique_ptr<PseudoTerminal> leitor;
    std::unique_ptr<ServiceSimulator> ecotrace;
    std::unique_ptr<ServiceSimulator> grading;
    // Random for each run. The tests search the report for it, so finding it there means a leak
    // and not a chance match.
    QString senhaServicos;

    // LPT1 a file, LPT2 the simulator with its status asked, COM1 the pseudo-terminal.
    void configuracaoBoa(const QMap<QString, QString>& portas = {})
    {
        // The given ports are laid over these defaults, and insert replaces the value of a key
        // already there. Passing only COM1 changes the reader and leaves LPT2 on the simulator, so
        // a row breaks one device at a time.
        QMap<QString, QString> p{{QStringLiteral("LPT2"), impressora->endereco()},
                                 {QStringLiteral("COM1"), leitor->slave()}};
        for (auto it = portas.cbegin(); it != portas.cend(); ++it)
            p.insert(it.key(), it.value());
        fixture.writeSettings(p, {{QStringLiteral("printer_status/LPT2"), QStringLiteral("1")}});
    }

    QList<VerificacaoEstacao::Resultado> verificar(const QString& settings = {})
    {
        // A new checker for every call, so no result carries over from an earlier run. Empty
        // settings mean the plant's own.
        return VerificacaoEstacao(settings.isEmpty() ? fixture.plant().settingsText() : settings).executar();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // These are the tables that init and the fault rows write to. A new fault that changes
        // another table should be added here.
        QVERIFY(fixture.initTestCase({QStringLiteral("kolma_pec.parametros"),
                                      QStringLiteral("kolma_pec.envio_rastreabilidade"),
                                      QStringLiteral("kolma_mat.integracao_api")}));
        impressora = std::make_unique<Impressora>(fixture.folder());
        leitor = std::make_unique<PseudoTerminal>();
        QVERIFY(leitor->isValid());
        senhaServicos = TestPlant::randomPassword(20);
        QFile f(fixture.folder() + QStringLiteral("/senha"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(senhaServicos.toUtf8());
        // Closed, and so on disk, before the service simulators start in the same folder.
        f.close();
        ecotrace = std::make_unique<ServiceSimulator>(QStringLiteral(KOLMA_SERVICE_SIM), fixture.folder(),
                                                      QStringLiteral("ecotrace"),
                                                      QStringLiteral("integracao@frigodemo.com.br"));
        grading = std::make_unique<ServiceSimulator>(QStringLiteral(KOLMA_SERVICE_SIM), fixture.folder(),
                                                     QStringLiteral("grading"),
                                                     QStringLiteral("classificador@frigodemo.com.br"));
    }
    void init()
    {
        // Runs before every data row too, so a row may leave a port, a mode or the workstation
        // name changed. What init doesn't set, the test puts back itself.
        failOnUnexpectedWarnings();
        // Company 1 with the grading service as well, both services on their simulators.
        fixture.plant().exec(QStringLiteral("UPDATE kolma_mat.integracao_api SET senha = :senha"),
                             {{QStringLiteral("senha"), senhaServicos}});
        // Row 1 gets the traceability simulator's address and any other row the grading one's. The
        // next statement points company 1 at row 2, so both services are checked.
        fixture.plant().exec(
            QStringLiteral("UPDATE kolma_mat.integracao_api SET url = CASE id_integracao_api "
                           "WHEN 1 THEN :eco ELSE :grading END"),
            {{QStringLiteral("eco"), ecotrace->url()}, {QStringLiteral("grading"), grading->url()}});
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.parametros SET utiliza_class_auto_carcaca = 2, "
                                            "id_api_class_auto_carcaca = 2 WHERE codigo_empresa = 1"));
        // Written again each time because the port rows replace the settings with a missing
        // device.
        configuracaoBoa();
        impressora->modo(QStringLiteral("ok"));
        ecotrace->modo(QStringLiteral("ok"));
        grading->modo(QStringLiteral("ok"));
        // The workstation row sets ESTACAO99 and doesn't undo it.
        qputenv("ClientName", "ESTACAO01");
    }
    void cleanup() { fixture.cleanup(); }
    void cleanupTestCase()
    {
        // The processes stop before the fixture is torn down, since they work in its folder.
        ecotrace.reset();
        grading.reset();
        impressora.reset();
        fixture.cleanupTestCase();
    }

    void everyCheckPassesOnAStationThatHasWhatItNeeds()
    {
        const QList<VerificacaoEstacao::Resultado> r = verificar();
        const QString texto = VerificacaoEstacao::texto(r);
        QStringList itens;
        for (const VerificacaoEstacao::Resultado& x : r) {
            // The message is the whole report, so one failed item shows the state of the others as
            // well.
            QVERIFY2(x.ok, qPrintable(texto));
            itens << x.item;
        }
        // Compared in order and in full: a check added, dropped, renamed or moved fails here. The
        // eleven names match the count of 11 in the launcher test.
        QCOMPARE(itens,
                 (QStringList{QStringLiteral("servidor"), QStringLiteral("senha do papel"),
                              QStringLiteral("versão do banco"), QStringLiteral("parâmetros da planta"),
                              QStringLiteral("estação ESTACAO01"), QStringLiteral("impressora 1 (LPT1)"),
                              QStringLiteral("impressora 2 (LPT2)"), QStringLiteral("leitor (COM1)"),
                              QStringLiteral("serviço ECOTRACE"),
                              QStringLiteral("serviço de classificação automática"),
                              QStringLiteral("envios de rastreabilidade")}));
        // The status query reached the network printer; no label bytes did.
        QVERIFY2(texto.contains(QStringLiteral("impressora 2 (LPT2): responde, estado ok")),
                 qPrintable(texto));
        QVERIFY(!texto.contains(fixture.plant().operatorPassword()));
        QVERIFY(!texto.contains(senhaServicos));
    }

    // Each fault makes its own check fail, with its fix, and leaves the others as they were.
    void eachFaultFailsItsCheck_data()
    {
        // item is the exact name of the one check that must fail. trecho is a piece of the report
        // that tells its reason or its fix.
        QTest::addColumn<Falha>("falha");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("trecho");
        // The function is empty because this fault lies in the connection settings, which the test
        // picks by the item's name.
        QTest::newRow("server unreachable") << Falha([](TestCheck&) {}) << QStringLiteral("servidor")
                                            << QStringLiteral("confira SERVER NAME");
        QTest::newRow("role password")
            << Falha([](TestCheck&) { qputenv("KOLMA_ROLE_PASSWORD", "NAOEAMESMA"); })
            << QStringLiteral("senha do papel") << QStringLiteral("não confere");
        // Renaming the function hides it from the check without losing its body, and the test
        // renames it back.
        QTest::newRow("plant version") << Falha([](TestCheck& t) {
            t.fixture.plant().exec(
                QStringLiteral("ALTER FUNCTION kolma.versao_banco() RENAME TO versao_banco_fora"));
        }) << QStringLiteral("versão do banco")
                                       << QStringLiteral("upgrade-plant.sh");
        // The name shows up both in the item and in the suggested command, so this row also proves
        // that the report uses the station's own name.
        QTest::newRow("workstation") << Falha([](TestCheck&) { qputenv("ClientName", "ESTACAO99"); })
                                     << QStringLiteral("estação ESTACAO99")
                                     << QStringLiteral("kolma-planta estacao 1 ESTACAO99");
        QTest::newRow("printer without its device") << Falha([](TestCheck& t) {
            t.configuracaoBoa({{QStringLiteral("LPT1"), QStringLiteral("/dev/kolma-nao-existe")}});
        }) << QStringLiteral("impressora 1 (LPT1)") << QStringLiteral("[ports] LPT1");
        QTest::newRow("printer out of paper")
            << Falha([](TestCheck& t) { t.impressora->modo(QStringLiteral("paper-out")); })
            << QStringLiteral("impressora 2 (LPT2)") << QStringLiteral("sem papel");
        QTest::newRow("reader port") << Falha([](TestCheck& t) {
            t.configuracaoBoa({{QStringLiteral("COM1"), QStringLiteral("/dev/kolma-leitor-nao-existe")}});
        }) << QStringLiteral("leitor (COM1)")
                                     << QStringLiteral("dialout");
        QTest::newRow("traceability login")
            << Falha([](TestCheck& t) { t.ecotrace->modo(QStringLiteral("login:refuse-login")); })
            << QStringLiteral("serviço ECOTRACE") << QStringLiteral("kolma-planta servico rastreabilidade");
        // Only row 2 is changed, so the traceability service still answers and its check stays ok.
        QTest::newRow("grading unreachable") << Falha([](TestCheck& t) {
            t.fixture.plant().exec(QStringLiteral("UPDATE kolma_mat.integracao_api SET url = "
                                                  "'http://127.0.0.1:9' WHERE id_integracao_api = 2"));
        }) << QStringLiteral("serviço de classificação automática")
                                             << QStringLiteral("servico classificacao");
        // This row and the next expect the same item to fail. Three attempts without a given
        // situacao count as "com tentativas falhas", while situacao 'F' counts as "falharam"; only
        // trecho tells them apart.
        QTest::newRow("hand-offs failing") << Falha([](TestCheck& t) {
            t.fixture.plant().exec(
                QStringLiteral("INSERT INTO kolma_pec.envio_rastreabilidade (id_registro_abate, banda, tipo, "
                               "codigo_empresa, "
                               "tentativas, ultima_falha) VALUES (9, 'A', 'C', 1, 3, 'recusado')"));
        }) << QStringLiteral("envios de rastreabilidade")
                                           << QStringLiteral("1 com tentativas falhas");
        QTest::newRow("hand-off failed") << Falha([](TestCheck& t) {
            t.fixture.plant().exec(
                QStringLiteral("INSERT INTO kolma_pec.envio_rastreabilidade (id_registro_abate, banda, tipo, "
                               "codigo_empresa, situacao, tentativas, ultima_falha) "
                               "VALUES (9, 'A', 'C', 1, 'F', 5, 'recusado')"));
        }) << QStringLiteral("envios de rastreabilidade")
                                         << QStringLiteral("1 falharam");
    }
    void eachFaultFailsItsCheck()
    {
        QFETCH(Falha, falha);
        QFETCH(QString, item);
        QFETCH(QString, trecho);
        // Read before the fault runs, because the role password row overwrites it.
        const QByteArray senhaPapel = qgetenv("KOLMA_ROLE_PASSWORD");
        falha(*this);
        // Nothing listens on port 1.
        const QString settings =
            item == QLatin1String("servidor")
                ? QStringLiteral(
                      "SERVER NAME=host=127.0.0.1 port=1 dbname=x\r\nUSER NAME=%1\r\nPASSWORD=%2\r\n")
                      .arg(fixture.plant().operatorUser(), fixture.plant().operatorPassword())
                : QString();
        // The results are taken first, then the environment and the function are restored, and
        // only then compared. A failed QCOMPARE returns at once, so a restore placed after it
        // would be skipped and the next rows would fail as well.
        const QList<VerificacaoEstacao::Resultado> r = verificar(settings);
        qputenv("KOLMA_ROLE_PASSWORD", senhaPapel);
        // Only for the row that renamed it; in any other the statement would name a function that
        // doesn't exist.
        if (item == QStringLiteral("versão do banco"))
            fixture.plant().exec(
                QStringLiteral("ALTER FUNCTION kolma.versao_banco_fora() RENAME TO versao_banco"));
        const QString texto = VerificacaoEstacao::texto(r);
        QStringList falharam;
        for (const VerificacaoEstacao::Resultado& x : r) {
            if (!x.ok)
                falharam << x.item;
        }
        // Comparing the whole list catches both a fault that goes unnoticed and one that makes a
        // second check fail.
        QCOMPARE(falharam, QStringList{item});
        QVERIFY2(texto.contains(QStringLiteral("falha  ") + item), qPrintable(texto));
        QVERIFY2(texto.contains(trecho), qPrintable(texto));
        QVERIFY(!texto.contains(fixture.plant().operatorPassword()));
        QVERIFY(!texto.contains(senhaServicos));
    }

    // Over SSH, without a display: one line a check, exit 0 only when all pass.
    void launcherChecksWithoutADisplay()
    {
        QFile settings(fixture.filePath(QStringLiteral("conexao.conf")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(fixture.plant().settingsText().toLocal8Bit());
        settings.close();
        const auto rodar = [&](const QByteArray& estacao) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Removed so that a display or platform plugin set for the test run can't hide a
            // launcher that needs one.
            for (const char* nome : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(QLatin1String(nome));
            // Set in the child's environment only; the test's own ClientName stays as init left
            // it.
            env.insert(QStringLiteral("ClientName"), QString::fromLatin1(estacao));
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(KOLMA_STATION),
                    {QStringLiteral("--check"), QStringLiteral("--settings"), settings.fileName()});
            p.waitForFinished(60000);
            // Both streams are joined, so the search for the password covers error output too.
            return std::make_pair(p.exitCode(),
                                  QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
        };
        auto [codigo, texto] = rodar("ESTACAO01");
        QVERIFY2(codigo == 0, qPrintable(texto));
        // Counts the passing lines by their padded prefix, one for each of the eleven checks, so
        // exit code 0 with a check left out would still fail.
        QCOMPARE(texto.count(QStringLiteral("ok     ")), 11);
        // Assigns the second run to the same two variables, so the checks below read the ESTACAO99
        // output.
        std::tie(codigo, texto) = rodar("ESTACAO99");
        QCOMPARE(codigo, 1);
        QVERIFY2(texto.contains(QStringLiteral("falha  estação ESTACAO99")), qPrintable(texto));
        QVERIFY(!texto.contains(fixture.plant().operatorPassword()));
    }
};

QTEST_MAIN(TestCheck)
#include "tst_check.moc"
