// The library as the host sees it: loaded with dlopen and driven only through its exports.
#include "platform/DisplayProbe.h"
#include "support/ModalWatcher.h"
#include "support/ScopedEnv.h"
#include "support/StrictWarnings.h"
#include "support/TestPlant.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QLocalServer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <memory>

namespace {
using DBSyncXEFn = void (*)(std::intptr_t, std::intptr_t, const char*);
using SetEmpresaFn = void (*)(double);
using ExStationFn = void (*)(std::intptr_t, std::uint8_t);
using VoidFn = void (*)();
using LastErrorFn = const char* (*)();
using HandlerFn = void (*)(void (*)(const char*));

QStringList handedErrors;
void collectError(const char* message)
{
    handedErrors << QString::fromUtf8(message);
}

// A session time zone that puts the server's wall clock this many seconds ahead of ours.
QString zoneAhead(int seconds)
{
    const int offset = QDateTime::currentDateTime().offsetFromUtc() + seconds;
    const int magnitude = qAbs(offset);
    // POSIX zones count west of Greenwich as positive.
    return QStringLiteral("KOL%1%2:%3:%4")
        .arg(offset >= 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(magnitude / 3600, 2, 10, QLatin1Char('0'))
        .arg((magnitude % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

class TestModule : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlant> plant;
    QLibrary library{QStringLiteral(KOLMA_MODULE_PATH)};
    DBSyncXEFn dbSync = nullptr;
    SetEmpresaFn setEmpresa = nullptr;
    ExStationFn station = nullptr;
    VoidFn libExit = nullptr;
    LastErrorFn lastError = nullptr;

    QString error() const { return QString::fromUtf8(lastError()); }
    static QWidget* windowNamed(const QString& name)
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == name)
                return window;
        }
        return nullptr;
    }
    void connectAs(const QString& settings)
    {
        const QByteArray text = settings.toLocal8Bit();
        dbSync(0, 0, text.constData());
    }
    // A column of pg_stat_activity for the one session named "minusculas".
    QString moduleSession(const QString& column)
    {
        const QVariant count = plant->scalar(
            QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'minusculas'"));
        if (count.toInt() != 1)
            return QStringLiteral("%1 sessions").arg(count.toInt());
        return plant
            ->scalar(
                QStringLiteral("SELECT %1::text FROM pg_stat_activity WHERE application_name = 'minusculas'")
                    .arg(column))
            .toString();
    }
    // The company call with its value, written in place or as the logged text of a parameter.
    static QRegularExpression companyCall(int company)
    {
        return QRegularExpression(
            QStringLiteral("PKG_KOLMA_SET_EMPRESA\\(\\s*'?%1(\\.0*)?'?\\s*\\)").arg(company),
            QRegularExpression::CaseInsensitiveOption);
    }
    // The server's log: the collector's file when it runs, else the backends' standard error.
    QString serverLogPath()
    {
        return plant->scalar(QStringLiteral("SELECT COALESCE(pg_current_logfile(), '/proc/self/fd/2')"))
            .toString();
    }
    qint64 serverLogSize(const QString& path)
    {
        return plant->scalar(QStringLiteral("SELECT (pg_stat_file(:p)).size"), {{QStringLiteral("p"), path}})
            .toLongLong();
    }
    // The last statement the server logged for session `pid` after `offset`, with its logged
    // parameters in place of $1, $2...: a prepared statement's text holds no values.
    QString lastLoggedStatement(const QString& path, qint64 offset, const QString& pid)
    {
        const QByteArray log =
            plant
                ->scalar(QStringLiteral("SELECT pg_read_binary_file(:p, :o, (pg_stat_file(:p)).size - :o)"),
                         {{QStringLiteral("p"), path}, {QStringLiteral("o"), offset}})
                .toByteArray();
        const QString session = QStringLiteral("[%1]").arg(pid);
        static const QRegularExpression statementLine(
            QStringLiteral("LOG:  (?:execute [^:]*|statement): (.*)$"));
        static const QRegularExpression parametersLine(QStringLiteral("DETAIL:  parameters: (.*)$"));
        static const QRegularExpression parameter(QStringLiteral("\\$(\\d+) = ('(?:[^']|'')*'|NULL)"));
        QString statement;
        for (const QString& line : QString::fromUtf8(log).split(QLatin1Char('\n'))) {
            if (!line.contains(session))
                continue;
            const QRegularExpressionMatch s = statementLine.match(line);
            if (s.hasMatch()) {
                statement = s.captured(1);
                continue;
            }
            const QRegularExpressionMatch p = parametersLine.match(line);
            if (!p.hasMatch() || statement.isEmpty())
                continue;
            // From the highest number down, so that $1 never takes the start of $12.
            QList<QRegularExpressionMatch> values;
            for (auto it = parameter.globalMatch(p.captured(1)); it.hasNext();)
                values.prepend(it.next());
            for (const QRegularExpressionMatch& v : values)
                statement.replace(QLatin1Char('$') + v.captured(1), v.captured(2));
        }
        return statement;
    }
    void setServerAhead(int seconds)
    {
        plant->exec(QStringLiteral("UPDATE kolma.config_kolma SET fuso_horario = :z"),
                    {{QStringLiteral("z"), zoneAhead(seconds)}});
    }
    // Drops the module's session so that its next use reconnects with the plant's time zone; the
    // statement that meets the dropped session fails with a clear error.
    void reconnect()
    {
        plant->exec(
            QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE usename = :u"),
            {{QStringLiteral("u"), plant->operatorUser()}});
        setEmpresa(1);
        QVERIFY2(error().contains(QStringLiteral("conexão")), qPrintable(error()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The demo's classification station: its start-up asks nothing.
        qputenv("ClientName", "ESTACAO01");
        plant = std::make_unique<TestPlant>();
        // A keyboard-type reader: no serial port for the start-up to look for.
        plant->exec(QStringLiteral(
            "UPDATE kolma_pcp.parametro_balanca SET tipo_leitor = 'L' WHERE estacao = 'ESTACAO01'"));
        QVERIFY2(library.load(), qPrintable(library.errorString()));
        dbSync = reinterpret_cast<DBSyncXEFn>(library.resolve("DBSyncXE"));
        setEmpresa = reinterpret_cast<SetEmpresaFn>(library.resolve("SetEmpresa"));
        station = reinterpret_cast<ExStationFn>(library.resolve("Ex_F_ClassificacaoFinal"));
        libExit = reinterpret_cast<VoidFn>(library.resolve("LibExit"));
        lastError = reinterpret_cast<LastErrorFn>(library.resolve("KolmaLastError"));
        auto setHandler = reinterpret_cast<HandlerFn>(library.resolve("KolmaSetErrorHandler"));
        QVERIFY(dbSync && setEmpresa && station && libExit && lastError && setHandler);
        setHandler(&collectError);
    }
    void init()
    {
        failOnUnexpectedWarnings();
        handedErrors.clear();
    }
    void cleanupTestCase()
    {
        libExit();
        QCOMPARE(error(), QString());
        QCOMPARE(windowNamed(QStringLiteral("F_PesquisaGlobal7")), nullptr);
        QCOMPARE(windowNamed(QStringLiteral("F_PesquisaGlobal7Report")), nullptr);
        plant.reset();
    }

    void failuresComeBackAsErrors()
    {
        // No connection yet: the clock check's query fails, the host hears of it, nothing crashes.
        station(0, 1);
        QVERIFY(!error().isEmpty());
        QCOMPARE(handedErrors.size(), 1);

        QString wrong = plant->settingsText();
        wrong.replace(plant->operatorPassword(), QStringLiteral("wrong"));
        connectAs(wrong);
        QVERIFY2(error().contains(QStringLiteral("password authentication failed")), qPrintable(error()));
        QVERIFY(!error().contains(plant->operatorPassword()));

        connectAs(
            QStringLiteral("SERVER NAME=host=127.0.0.1 port=1 dbname=nada\r\nUSER NAME=x\r\nPASSWORD=y"));
        QVERIFY(!error().isEmpty());

        // The login comes from the settings text only, never from libpq's environment.
        ScopedEnv pgUser("PGUSER", plant->operatorUser().toUtf8());
        ScopedEnv pgPassword("PGPASSWORD", plant->operatorPassword().toUtf8());
        connectAs(QStringLiteral("SERVER NAME=%1\r\nPASSWORD=%2")
                      .arg(plant->serverName(), plant->operatorPassword()));
        QCOMPARE(error(), QStringLiteral("Usuário do banco de dados não informado (USER NAME)."));
        connectAs(
            QStringLiteral("SERVER NAME=%1\r\nUSER NAME=%2").arg(plant->serverName(), plant->operatorUser()));
        QCOMPARE(error(), QStringLiteral("Senha do banco de dados não informada (PASSWORD)."));
        setEmpresa(1); // never connected
        QVERIFY(!error().isEmpty());
    }

    void connectsWithLowerCaseNamesAndSetsCompany()
    {
        // The session's own name shows that this connection came from these settings.
        const QString settings =
            QStringLiteral("server name=%1 application_name='minusculas'\r\n"
                           "User Name=%2\r\npassword=%3\r\ndefault company=12\r\n")
                .arg(plant->serverName(), plant->operatorUser(), plant->operatorPassword());
        // The server logs this login's statements with their values, from its next session on.
        plant->exec(QStringLiteral("ALTER ROLE %1 SET log_statement = 'all'").arg(plant->operatorUser()));
        const auto quiet = qScopeGuard([this] {
            plant->exec(QStringLiteral("ALTER ROLE %1 RESET log_statement").arg(plant->operatorUser()));
        });
        const QString log = serverLogPath();
        const qint64 offset = serverLogSize(log);
        connectAs(settings);
        QCOMPARE(error(), QString());
        QCOMPARE(moduleSession(QStringLiteral("usename")), plant->operatorUser());
        const QString pid = moduleSession(QStringLiteral("pid"));
        // The last statement of the after-connect steps set DEFAULT COMPANY.
        QVERIFY2(moduleSession(QStringLiteral("query")).contains(QStringLiteral("PKG_KOLMA_SET_EMPRESA(")),
                 qPrintable(moduleSession(QStringLiteral("query"))));
        QString last = lastLoggedStatement(log, offset, pid);
        QVERIFY2(last.contains(companyCall(12)), qPrintable(last));
        setEmpresa(2);
        QCOMPARE(error(), QString());
        QCOMPARE(moduleSession(QStringLiteral("pid")), pid);
        last = lastLoggedStatement(log, offset, pid);
        QVERIFY2(last.contains(companyCall(2)), qPrintable(last));
    }

    void modalClockCheck_data()
    {
        QTest::addColumn<int>("serverAhead");
        QTest::addColumn<bool>("opens");
        QTest::newRow("2h59 ahead") << (2 * 3600 + 59 * 60) << true;
        QTest::newRow("2h59 behind") << -(2 * 3600 + 59 * 60) << true;
        // The server's time comes in whole seconds while the local clock keeps its milliseconds.
        QTest::newRow("exactly 3h ahead") << 3 * 3600 << true;
        QTest::newRow("exactly 3h behind") << -3 * 3600 << true;
        QTest::newRow("3h01 ahead") << (3 * 3600 + 60) << false;
        QTest::newRow("3h01 behind") << -(3 * 3600 + 60) << false;
    }
    void modalClockCheck()
    {
        QFETCH(int, serverAhead);
        QFETCH(bool, opens);
        setServerAhead(serverAhead);
        reconnect();
        ModalWatcher watcher;
        station(0, 1);
        QCOMPARE(error(), QString());
        QCOMPARE(watcher.count(), 1);
        if (opens) {
            QVERIFY2(watcher.allText().contains(QStringLiteral("Classificação Final")),
                     qPrintable(watcher.allText()));
        } else {
            QVERIFY2(watcher.allText().contains(
                         QStringLiteral("Data/hora do servidor é muito diferente do computador local.")),
                     qPrintable(watcher.allText()));
            QVERIFY(!watcher.allText().contains(QStringLiteral("Classificação Final")));
        }
    }

    void searchDialogsAreMadeAtLoadAndStayHidden()
    {
        // Loaded by the earlier calls; LibExit frees them (cleanupTestCase).
        for (const QString& name :
             {QStringLiteral("F_PesquisaGlobal7"), QStringLiteral("F_PesquisaGlobal7Report")}) {
            QWidget* dialog = windowNamed(name);
            QVERIFY2(dialog, qPrintable(name));
            QVERIFY(!dialog->isVisible());
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Pesquisa "));
        }
    }

    // A host without Qt gets the module's application object; ending without LibExit must still
    // end cleanly.
    void hostWithoutQtEndsWithoutLibExit_data()
    {
        QTest::addColumn<bool>("openStation");
        QTest::newRow("connected") << false;
        QTest::newRow("modeless station open") << true;
    }
    void hostWithoutQtEndsWithoutLibExit()
    {
        QFETCH(bool, openStation);
        plant->exec(QStringLiteral("UPDATE kolma.config_kolma SET fuso_horario = NULL"));
        QProcess host;
        host.setProgram(QStringLiteral(KOLMA_BARE_HOST_PATH));
        host.setArguments(openStation
                              ? QStringList{QStringLiteral(KOLMA_MODULE_PATH), QStringLiteral("--station")}
                              : QStringList{QStringLiteral(KOLMA_MODULE_PATH)});
        host.start();
        QVERIFY(host.waitForStarted());
        host.write(plant->settingsText().toLocal8Bit()); // the password never goes on a command line
        host.closeWriteChannel();
        QVERIFY(host.waitForFinished(60000));
        const QByteArray errors = host.readAllStandardError();
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QVERIFY2(host.exitCode() == 0, errors.constData());
    }

    // Without a display the library's first call fails with a message the host can read instead
    // of ending the host's process; the host goes on (here it makes the call again offscreen and
    // connects). A display that answers is taken as it is.
    void noDisplayFailsTheCallAndTheHostGoesOn_data()
    {
        QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM; empty: unset
        QTest::addColumn<QString>("display");  // DISPLAY; empty: unset
        QTest::addColumn<bool>("xServer");     // DISPLAY names an X server started here
        QTest::addColumn<QString>("problem");  // the first call's error; empty: none
        QTest::addColumn<bool>("compositor");  // a Wayland compositor's socket answers
        int unused = 73;
        while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(unused)) ||
               QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(unused)))
            ++unused;
        QTest::newRow("DISPLAY unset") << QString() << QString() << false
                                       << QStringLiteral("a variável DISPLAY não está definida") << false;
        QTest::newRow("DISPLAY pointing nowhere")
            << QString() << QStringLiteral(":%1").arg(unused) << false
            << QStringLiteral("o servidor gráfico de DISPLAY \":%1\" não respondeu").arg(unused) << false;
        // Qt would end the host: a platform without its plugin, or whose plugin finds no device.
        QTest::newRow("platform not installed")
            << QStringLiteral("foo") << QString() << false
            << QStringLiteral("a plataforma \"foo\" do Qt não está instalada (instaladas: ") << false;
        if (DisplayProbe::platformPlugin(QStringLiteral("wayland")).isEmpty()) {
            QTest::newRow("Wayland compositor answering, no Wayland plugin")
                << QStringLiteral("wayland") << QString() << false
                << QStringLiteral("a plataforma \"wayland\" do Qt não está instalada") << true;
        } else {
            QTest::newRow("no Wayland compositor")
                << QStringLiteral("wayland") << QString() << false
                << QStringLiteral("o compositor Wayland \"wayland-0\" não respondeu") << false;
        }
        if (QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("card*")}, QDir::System).isEmpty()) {
            QTest::newRow("eglfs without a graphics card")
                << QStringLiteral("eglfs") << QString() << false
                << QStringLiteral("a plataforma eglfs não encontrou placa de vídeo") << false;
        }
        // The first entry of the list that can start is taken.
        QTest::newRow("first entry missing, offscreen next")
            << QStringLiteral("foo;offscreen") << QString() << false << QString() << false;
        QTest::newRow("an X server that answers") << QString() << QString() << true << QString() << false;
    }
    void noDisplayFailsTheCallAndTheHostGoesOn()
    {
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(bool, xServer);
        QFETCH(QString, problem);
        QFETCH(bool, compositor);
        plant->exec(QStringLiteral("UPDATE kolma.config_kolma SET fuso_horario = NULL"));
        QProcess xvfb;
        const auto stopXvfb = qScopeGuard([&xvfb] {
            if (xvfb.state() != QProcess::NotRunning) {
                xvfb.terminate();
                xvfb.waitForFinished(5000);
            }
        });
        if (xServer) {
            // Xvfb picks a free display and writes its number.
            xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            QVERIFY2(xvfb.waitForStarted(), qPrintable(xvfb.errorString()));
            QVERIFY(QTest::qWaitFor([&xvfb] { return xvfb.canReadLine(); }, 10000));
            display = QLatin1Char(':') + QString::fromLatin1(xvfb.readLine()).trimmed();
        }
        QTemporaryDir runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path()); // a compositor there when asked
        QLocalServer wayland;
        if (compositor)
            QVERIFY2(wayland.listen(runtime.filePath(QStringLiteral("wayland-0"))),
                     qPrintable(wayland.errorString()));
        if (!platform.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        // On a sanitizer build: X's event thread can still be ending as the host exits, and
        // LeakSanitizer's scan then reads that thread's freed dynamic TLS and crashes (a limit of
        // the sanitizer, not a leak). The host's leak check leaves dynamic TLS out.
        if (xServer && env.contains(QStringLiteral("LSAN_OPTIONS")))
            env.insert(QStringLiteral("LSAN_OPTIONS"), env.value(QStringLiteral("LSAN_OPTIONS")) +
                                                           QStringLiteral(":intercept_tls_get_addr=0"));

        QProcess host;
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(KOLMA_BARE_HOST_PATH),
                   {QStringLiteral(KOLMA_MODULE_PATH), QStringLiteral("--retry-offscreen")});
        QVERIFY(host.waitForStarted());
        host.write(plant->settingsText().toLocal8Bit());
        host.closeWriteChannel();
        QVERIFY(host.waitForFinished(60000));
        const QString errors = QString::fromUtf8(host.readAllStandardError());
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QVERIFY2(host.exitCode() == 0, qPrintable(errors));
        if (problem.isEmpty()) {
            QVERIFY2(!errors.contains(QStringLiteral("DBSyncXE")), qPrintable(errors));
        } else {
            QVERIFY2(errors.contains(QStringLiteral("bare_host: DBSyncXE: Não há tela disponível para a "
                                                    "estação: ") +
                                     problem),
                     qPrintable(errors));
        }
    }

    void modelessNeverChecksTheClock()
    {
        setServerAhead(5 * 3600);
        reconnect();
        setEmpresa(1); // the company whose workstation ESTACAO01 is
        ModalWatcher watcher;
        station(0, 0);
        station(0, 0);
        QCOMPARE(error(), QString());
        QTest::qWait(100);
        QCOMPARE(watcher.allText(), QString());
        int visible = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            visible +=
                window->isVisible() && window->windowTitle() == QStringLiteral("Classificação Final") ? 1 : 0;
        QCOMPARE(visible, 2);
        plant->exec(QStringLiteral("UPDATE kolma.config_kolma SET fuso_horario = NULL"));
    }
};

QTEST_MAIN(TestModule)
#include "tst_module.moc"
