// The module's database session: after-connect steps, shared routines, type mapping, and
// recovery from failed statements and dropped connections.
#include "data/DbError.h"
#include "data/Global_Library.h"
#include "data/Query.h"
#include "data/Rotinas7.h"
#include "support/LocalCluster.h"
#include "support/ScopedEnv.h"
#include "support/StrictWarnings.h"
#include "support/TestPlant.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <memory>

// Runs an operator's database session against a live PostgreSQL server and checks what the session
// steps, shared routines, type mapping and error handling really do. Two connections take part:
// plant's own connection prepares data, changes settings and ends sessions from outside, while
// session() is the one under test. Tests get that session from connect(), or build a library by
// hand when the login itself is the subject. Configuration rows and grants changed through plant
// are committed and outlast a test, so tests set the values they depend on or put them back.
class TestData : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlant> plant;
    // Declared after plant, so it would also be destroyed before it. It is null until a test
    // connects, and stays null after a connect() that threw.
    std::unique_ptr<TGlobal_Library> library;

    // Refers into the current library, so the reference dies with each library.reset() or
    // connect(). Tests call it afresh instead of keeping it, and library must not be null when
    // they do.
    Connection& session() { return library->DBXConnection; }

    // Replaces the library with one whose session is ready for queries. An error from openLibrary
    // passes to the caller; rolePasswordNeverReachesTheServerLog relies on that to see a refused
    // role password.
    void connect(const QString& company)
    {
        // Assignment alone would build the new library before destroying the old one, and two
        // would exist for a moment.
        library.reset(); // one DBXConnection at a time
        library = plant->openLibrary(company);
    }

    // Where the server writes its log: the collector's file, else the file its standard error goes to.
    QString serverLogFile()
    {
        // pg_current_logfile() is NULL when the server's log collector is not running, which turns
        // into an empty string here and leads to the second way of finding the log.
        const QString collected = plant->scalar(QStringLiteral("SELECT pg_current_logfile()")).toString();
        if (!collected.isEmpty()) {
            const QString dataDir =
                plant->scalar(QStringLiteral("SELECT current_setting('data_directory')")).toString();
            // The collector's path may be relative to the data directory. absoluteFilePath leaves
            // a path that is already absolute unchanged, so both forms work.
            return QDir(dataDir).absoluteFilePath(collected);
        }
        // The backend serving plant inherits its standard error from the main server process, so
        // its descriptor 2 under /proc points at the same log. This needs Linux and a server on
        // the same machine.
        const int pid = plant->scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        const QFileInfo stderrLink(QStringLiteral("/proc/%1/fd/2").arg(pid));
        const QFileInfo target(stderrLink.symLinkTarget());
        // A terminal or a pipe is not a regular file and cannot be read back later, so it gives an
        // empty string, which the caller reports as a failed test.
        return target.isFile() && target.isReadable() ? target.absoluteFilePath() : QString();
    }

    // Counts through plant's connection, so only committed entries are seen. Entries from earlier
    // tests stay in the table, which is why auditLog compares two counts and not one absolute
    // number.
    int auditRows()
    {
        return plant
            ->scalar(QStringLiteral("SELECT count(*) FROM kolma.log_kolma WHERE usuario = :u"),
                     {{QStringLiteral("u"), plant->operatorUser()}})
            .toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        plant = std::make_unique<TestPlant>();
        plant->exec(
            QStringLiteral("CREATE TABLE kolma.teste_valor (id integer PRIMARY KEY, texto varchar(20), "
                           "ativo smallint)"));
        // Row 2 has a NULL text and row 3 is inactive, which lets consultaValor tell a NULL column
        // from a missing row and try an extra condition that excludes an existing row.
        plant->exec(QStringLiteral(
            "INSERT INTO kolma.teste_valor VALUES (1, 'um', 1), (2, NULL, 1), (3, 'tres', 0)"));
        // The precisions are chosen to land in different integer widths: two digits fit 8 bits,
        // four fit 16, eight fit 32 and eighteen fit 64. resultTypes depends on these column
        // definitions.
        plant->exec(QStringLiteral("CREATE TABLE kolma.teste_numeros (p2 numeric(2,0), p4 numeric(4,0), "
                                   "p8 numeric(8,0), p18 numeric(18,0), peso numeric(12,3), livre numeric, "
                                   "i2 smallint, i4 integer, i8 bigint, quando timestamp(0), dia date)"));
        // livre holds 42 in the first row and 2.5 in the second, so one column without a declared
        // scale gives both a whole number and a fraction. The NULL row also shows that a typed
        // column can return null.
        plant->exec(
            QStringLiteral("INSERT INTO kolma.teste_numeros VALUES (12, 1234, 12345678, 123456789012345678, "
                           "1234.567, 42, 7, 8, 9000000000, '2026-01-02 03:04:05', '2026-01-02'), "
                           "(NULL, NULL, NULL, NULL, NULL, 2.5, NULL, NULL, NULL, NULL, NULL)"));
        // The grant goes to kolma_user because the session works under that role, not under the
        // operator's own login.
        plant->exec(QStringLiteral("GRANT SELECT ON kolma.teste_valor, kolma.teste_numeros TO kolma_user"));
        // Ends the calling session as a server restart would, in the middle of a statement.
        plant->exec(
            QStringLiteral("CREATE FUNCTION kolma.teste_derruba() RETURNS integer LANGUAGE plpgsql SECURITY "
                           "DEFINER AS $$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); "
                           "PERFORM pg_sleep(5); RETURN 0; END $$"));
        // EXECUTE is enough for the caller, because SECURITY DEFINER runs the body with its
        // owner's rights. The sleep gives the pending termination a point to take effect, so
        // RETURN 0 is not reached.
        plant->exec(QStringLiteral("GRANT EXECUTE ON FUNCTION kolma.teste_derruba() TO kolma_user"));
    }
    // Qt Test calls init before each test function and again for each data row, so the rule on
    // warnings is in force for every row. A test that expects a message has to announce it first.
    void init() { failOnUnexpectedWarnings(); }
    void cleanupTestCase()
    {
        // The session under test goes first, while the plant it was opened from still exists.
        library.reset();
        plant.reset();
    }

    // The company arrives as text. Surrounding spaces are accepted, so " 2 " gives 2, while empty
    // text and letters give company 0 instead of an error.
    void afterConnectSetsCompany_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<int>("expected");
        QTest::newRow("12") << "12" << 12;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("spaces") << " 2 " << 2;
    }
    // Opens a session for the row's company and reads the number back from the session itself.
    // CURRENT_USER and the session user are checked separately, because SET ROLE changes the first
    // and leaves the second alone.
    void afterConnectSetsCompany()
    {
        QFETCH(QString, company);
        QFETCH(int, expected);
        connect(company);
        QCOMPARE(EmpresaAtual(session()), expected);
        // The operator's rights come through the role; the operator stays the session user.
        QCOMPARE(Query(session(), QStringLiteral("SELECT CURRENT_USER")).scalar().toString(),
                 QStringLiteral("kolma_user"));
        QCOMPARE(UsuarioBanco(session()), plant->operatorUser());
        // The company can also change on a session that is already open; the next read must give 7
        // without a new connection.
        library->SetEmpresa(7);
        QCOMPARE(EmpresaAtual(session()), 7);
    }

    // The server's warnings reach the station's log under kolma.data, not libpq's bare standard error.
    void serverNoticesGoToTheLog()
    {
        connect(QStringLiteral("1"));
        // Must come before the statement. It also makes the test fail if the message does not
        // arrive, so the line checks the info level, the prefix and the accented letters, not just
        // the absence of stray output.
        QTest::ignoreMessage(QtInfoMsg, "server WARNING aviso do servidor à estação");
        Query(session(), QStringLiteral("DO $$ BEGIN RAISE WARNING 'aviso do servidor à estação'; END $$"))
            .exec();
    }

    // Builds the library by hand, because the session must be examined after open() fails. The
    // login is correct, so the refusal can only come from the role step that follows it.
    void wrongRolePasswordRefusesConnection()
    {
        // The role password is read from the environment, so it is swapped there before the
        // session opens and put back after the error has been examined.
        const QByteArray saved = qgetenv("KOLMA_ROLE_PASSWORD");
        qputenv("KOLMA_ROLE_PASSWORD", "WRONGPASSWORD0000000000000000");
        library.reset(); // one DBXConnection at a time
        library = std::make_unique<TGlobal_Library>();
        session().setDatabase(plant->serverName());
        session().setUserName(plant->operatorUser());
        session().setPassword(plant->operatorPassword());
        try {
            session().open();
            QFAIL("connected with a wrong role password");
        } catch (const DbError& error) {
            // The message has to name the role, so an operator can tell this refusal from a wrong
            // login, yet must not repeat the password that was tried.
            QVERIFY2(error.message().contains(QStringLiteral("KOLMA_USER")), error.what());
            QVERIFY(!error.message().contains(QStringLiteral("WRONGPASSWORD")));
        }
        qputenv("KOLMA_ROLE_PASSWORD", saved);
        // A login that succeeded on the server is still not a usable session: when a later step
        // fails, open() must leave the connection closed.
        QVERIFY(!session().isOpen());
    }

    // The role password is checked on this computer: neither a right nor a wrong one reaches the
    // server's log, even with every statement logged.
    void rolePasswordNeverReachesTheServerLog()
    {
        const QString log = serverLogFile();
        QVERIFY2(!log.isEmpty(), "the server's log file was not found");
        const QString role = plant->operatorUser();
        // Settings made with ALTER ROLE apply only to sessions started afterwards, so this loop
        // has to run before both connect() calls below. Together they make the server log
        // statements, durations and parameter values as fully as possible.
        for (const char* setting :
             {"log_statement = 'all'", "log_min_duration_statement = 0", "log_min_error_statement = 'debug5'",
              "log_parameter_max_length = -1", "log_parameter_max_length_on_error = -1"})
            plant->exec(QStringLiteral("ALTER ROLE %1 SET %2").arg(role, QLatin1String(setting)));
        // Taken after the settings are in place, so the search further down covers only what was
        // written from here on and not old log text.
        const qint64 start = QFileInfo(log).size();

        const QString right = qEnvironmentVariable("KOLMA_ROLE_PASSWORD");
        // The time in milliseconds makes this text unique to the run, so finding it in the log
        // could only mean that this attempt sent it.
        const QString wrong = QStringLiteral("WRONG%1").arg(QDateTime::currentMSecsSinceEpoch());
        connect(QStringLiteral("1")); // with the right one
        QCOMPARE(Query(session(), QStringLiteral("SELECT CURRENT_USER")).scalar().toString(),
                 QStringLiteral("kolma_user"));
        {
            // The inner block limits the wrong password to this one attempt. connect() drops the
            // first session before opening the second, so the two sessions do not overlap.
            ScopedEnv wrongPassword("KOLMA_ROLE_PASSWORD", wrong.toUtf8());
            QVERIFY_THROWS_EXCEPTION(DbError, connect(QStringLiteral("1")));
        }
        library.reset();
        // The logging settings belong to the role, not to a session, so without this every later
        // test's session would log in full too.
        plant->exec(QStringLiteral("ALTER ROLE %1 RESET ALL").arg(role));

        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        file.seek(start);
        const QByteArray written = file.readAll();
        // Neither password was logged, while the statements of both sessions were.
        QVERIFY2(!written.contains(right.toUtf8()), "the right role password is in the server log");
        QVERIFY2(!written.contains(wrong.toUtf8()), "the wrong role password is in the server log");
        // This check and the next prove that logging was on; otherwise a missing password might
        // only mean an empty log. SET ROLE is expected at least once, from the accepted session,
        // and the hash query at least twice, because the refused session also fetches the hash
        // before the comparison. On failure the last 2000 bytes are shown.
        QVERIFY2(written.count("SET ROLE KOLMA_USER") >= 1, written.right(2000).constData());
        QVERIFY2(written.count("HASH_SENHA_PAPEL") >= 2, written.right(2000).constData());
    }

    void wrongLoginIsAClearError()
    {
        library.reset(); // one DBXConnection at a time
        library = std::make_unique<TGlobal_Library>();
        session().setDatabase(plant->serverName());
        session().setUserName(plant->operatorUser());
        session().setPassword(QStringLiteral("not-the-password"));
        try {
            session().open();
            QFAIL("connected with a wrong password");
        } catch (const DbError& error) {
            // A refused login is classed as a lost connection, as is any case where no session
            // exists, so callers need one check for both. The server's own reason must still be in
            // the message.
            QVERIFY(error.isConnectionLost());
            QVERIFY2(error.message().contains(QStringLiteral("password authentication failed")),
                     error.what());
        }
    }

    // libpq would fill an empty user or password from its environment, a service or a password file.
    void loginNeverComesFromTheEnvironment_data()
    {
        QTest::addColumn<bool>("withUser");
        QTest::addColumn<bool>("withPassword");
        QTest::addColumn<QString>("source"); // where libpq could find the rest
        QTest::addColumn<QString>("message");
        const QString noUser = QStringLiteral("Usuário do banco de dados não informado (USER NAME).");
        const QString noPassword = QStringLiteral("Senha do banco de dados não informada (PASSWORD).");
        // source names the one place that offers the missing part of the login. When user and
        // password are both missing, the message about the user is expected, so the user is
        // checked first.
        QTest::newRow("no user, PGUSER") << false << true << "PGUSER" << noUser;
        QTest::newRow("no password, PGPASSWORD") << true << false << "PGPASSWORD" << noPassword;
        QTest::newRow("no password, password file") << true << false << "PGPASSFILE" << noPassword;
        QTest::newRow("nothing, service") << false << false << "PGSERVICE" << noUser;
    }
    // Prepares a valid login in the places libpq would search, then leaves out the user, the
    // password or both. Because the offered login is correct, a session that fell back on it would
    // open, and the test would fail.
    void loginNeverComesFromTheEnvironment()
    {
        QFETCH(bool, withUser);
        QFETCH(bool, withPassword);
        QFETCH(QString, source);
        QFETCH(QString, message);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString passFile = folder.filePath(QStringLiteral("pgpass"));
        QFile file(passFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The four asterisks match any host, port, database and user, so this entry would apply
        // whatever the session asks for.
        file.write(QStringLiteral("*:*:*:*:%1\n").arg(plant->operatorPassword()).toUtf8());
        file.close();
        // On Unix libpq ignores a password file that group or others can access. With wider
        // permissions the file would not be considered at all, and the password file row would
        // prove nothing.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        QFile service(folder.filePath(QStringLiteral("pg_service.conf")));
        QVERIFY(service.open(QIODevice::WriteOnly));
        service.write(QStringLiteral("[kolma]\nuser=%1\npassword=%2\n")
                          .arg(plant->operatorUser(), plant->operatorPassword())
                          .toUtf8());
        service.close();
        const QByteArray user = plant->operatorUser().toUtf8();
        const QByteArray password = plant->operatorPassword().toUtf8();
        ScopedEnv pgUser("PGUSER", source == QLatin1String("PGUSER") ? user : QByteArray());
        ScopedEnv pgPassword("PGPASSWORD", source == QLatin1String("PGPASSWORD") ? password : QByteArray());
        // The password file and the service file are offered in all rows. The service file only
        // matters when PGSERVICE names its kolma section, which just the last row does.
        ScopedEnv pgPassFile("PGPASSFILE", passFile.toUtf8());
        ScopedEnv pgService("PGSERVICE",
                            source == QLatin1String("PGSERVICE") ? QByteArray("kolma") : QByteArray());
        ScopedEnv pgServiceFile("PGSERVICEFILE", service.fileName().toUtf8());

        library.reset(); // one DBXConnection at a time
        library = std::make_unique<TGlobal_Library>();
        session().setDatabase(plant->serverName());
        session().setUserName(withUser ? plant->operatorUser() : QString());
        session().setPassword(withPassword ? plant->operatorPassword() : QString());
        try {
            session().open();
            QFAIL(qPrintable(QStringLiteral("connected as %1").arg(UsuarioBanco(session()))));
        } catch (const DbError& error) {
            // Comparing the whole message shows that the refusal came from the program's own
            // check; an error from libpq or the server would read differently.
            QCOMPARE(error.message(), message);
        }
        QVERIFY(!session().isOpen());
    }

    // SERVER NAME as libpq reads it: key=value pairs with quotes, or a URI.
    void serverNameForms_data()
    {
        // These defaults have to lead to the same server that plant uses, because the URI rows are
        // built from them and not from plant's server name.
        const QString host = qEnvironmentVariable("PGHOST", QStringLiteral("localhost"));
        const QString port = qEnvironmentVariable("PGPORT", QStringLiteral("5432"));
        const QString base = plant->serverName();
        const QString uri = QStringLiteral("postgresql://%1:%2/%3").arg(host, port, plant->databaseName());
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<QString>("setting"); // a session setting, and its value
        QTest::addColumn<QString>("expected");
        QTest::newRow("quoted application name") << base + " application_name='Estacao 1'"
                                                 << "application_name"
                                                 << "Estacao 1";
        // The options keyword hands command-line switches to the backend. The timeout is given as
        // 5000 milliseconds and the server reports it in the largest fitting unit, hence "5s".
        QTest::newRow("quoted options") << base + " options='-c statement_timeout=5000'"
                                        << "statement_timeout"
                                        << "5s";
        // After C++ has read the literal, the value holds a backslash and a quote, which libpq
        // takes as one quote inside the quoted value.
        QTest::newRow("quote inside a value") << base + " application_name='Esta\\'cao'"
                                              << "application_name"
                                              << "Esta'cao";
        // SERVER NAME gives no application name here, so the session must report the program's
        // default. The other rows show that a name given there wins over that default.
        QTest::newRow("uri") << uri << "application_name"
                             << "ClassificacaoFinal";
        // In a URI the values are percent-encoded, so %20 has to reach the server as a space.
        QTest::newRow("uri with parameters") << uri + "?application_name=Estacao%202&connect_timeout=5"
                                             << "application_name"
                                             << "Estacao 2";
        // Several servers: libpq tries them in order (a server that does not answer is skipped).
        const QString morto = QString::number(LocalCluster::freePort());
        // Hosts and ports pair up by position. The same host appears twice, first with a port
        // where nothing listens and then with the real one, so the session opens only if the
        // second pair is tried.
        QTest::newRow("two servers, the first down")
            << QStringLiteral("host=%1,%1 port=%2,%3 dbname=%4").arg(host, morto, port, plant->databaseName())
            << "application_name"
            << "ClassificacaoFinal";
        QTest::newRow("uri with two servers, the first down")
            << QStringLiteral("postgresql://%1:%2,%1:%3/%4?application_name=Linha")
                   .arg(host, morto, port, plant->databaseName())
            << "application_name"
            << "Linha";
        // The login comes only from USER NAME and PASSWORD.
        QTest::newRow("user keyword ignored") << base + " user=postgres"
                                              << "session_user"
                                              << "";
        // The user and password inside the URI would not suit the operator. The session must still
        // open as the operator, so both are dropped in favour of USER NAME and PASSWORD.
        QTest::newRow("uri user ignored")
            << QStringLiteral("postgresql://postgres:x@%1:%2/%3").arg(host, port, plant->databaseName())
            << "session_user"
            << "";
    }
    // Opens a session with the row's SERVER NAME and reads one setting back from the server.
    // Asking the server, not the parser, shows that the value survived quoting, escaping and
    // decoding all the way.
    void serverNameForms()
    {
        QFETCH(QString, serverName);
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        library.reset(); // one DBXConnection at a time
        library = std::make_unique<TGlobal_Library>();
        session().setDatabase(serverName);
        session().setUserName(plant->operatorUser());
        session().setPassword(plant->operatorPassword());
        session().open();
        QCOMPARE(Query(session(), QStringLiteral("SELECT current_database()")).scalar().toString(),
                 plant->databaseName());
        // session_user is an SQL expression and not a setting, so current_setting() cannot return
        // it and it needs its own statement.
        const QString sql = setting == QLatin1String("session_user")
                                ? QStringLiteral("SELECT session_user")
                                : QStringLiteral("SELECT current_setting('%1')").arg(setting);
        // An empty expected value stands for the operator's name, which the data rows leave out.
        QCOMPARE(Query(session(), sql).scalar().toString(),
                 expected.isEmpty() ? plant->operatorUser() : expected);
    }

    // Each row breaks SERVER NAME in its own way with a password inside it. libpq's own parse
    // errors can quote a piece of the text they failed on, so passing them on unchanged could show
    // that password.
    void badServerNameNeverShowsAPassword_data()
    {
        QTest::addColumn<QString>("serverName");
        QTest::newRow("unterminated quote") << "host=localhost password=Segredo123 dbname='plant";
        QTest::newRow("missing equals") << "host=localhost password=Segredo123 plant";
        QTest::newRow("bad uri") << "postgresql://op:Segredo123@[::1/plant";
        // The quotes balance in this row; it is the semicolon inside the value that has to be
        // refused.
        QTest::newRow("semicolon in a value") << "dbname=plant password=Segredo123 options='-c a=1;b'";
    }
    void badServerNameNeverShowsAPassword()
    {
        QFETCH(QString, serverName);
        library.reset(); // one DBXConnection at a time
        library = std::make_unique<TGlobal_Library>();
        session().setDatabase(serverName);
        session().setUserName(plant->operatorUser());
        session().setPassword(plant->operatorPassword());
        try {
            session().open();
            QFAIL("connected with a broken SERVER NAME");
        } catch (const DbError& error) {
            // Only the fixed opening is compared, because the rest may differ with the kind of
            // mistake. Neither the password in SERVER NAME nor the operator's own may appear
            // anywhere in the text.
            QVERIFY2(error.message().startsWith(QStringLiteral("Parâmetro SERVER NAME inválido")),
                     error.what());
            QVERIFY2(!error.message().contains(QStringLiteral("Segredo123")), error.what());
            QVERIFY(!error.message().contains(plant->operatorPassword()));
        }
        QVERIFY(!session().isOpen());
    }

    void serverTime()
    {
        connect(QStringLiteral("1"));
        const QDateTime server = DataHoraServidor(session());
        QVERIFY(server.isValid());
        // The server's time is delivered in whole seconds, so it can be compared with stored
        // stamps that have no fraction.
        QCOMPARE(server.time().msec(), 0);
    }

    void consultaValor()
    {
        connect(QStringLiteral("1"));
        const QString table = QStringLiteral("KOLMA.TESTE_VALOR");
        const QVariant found =
            ConsultaValor(session(), table, QStringLiteral("TEXTO"), QStringLiteral("ID"), 1);
        QCOMPARE(found.toString(), QStringLiteral("um"));
        const QVariant nullColumn =
            ConsultaValor(session(), table, QStringLiteral("TEXTO"), QStringLiteral("ID"), 2);
        // Null means "no such row". A row that was found but holds NULL gives an empty, non-null
        // text instead, so callers can tell the two cases apart with isNull().
        QVERIFY(!nullColumn.isNull());
        QCOMPARE(nullColumn.toString(), QString());
        QVERIFY(ConsultaValor(session(), table, QStringLiteral("TEXTO"), QStringLiteral("ID"), 99).isNull());
        // Row 3 exists, but its ativo is 0, so the extra condition excludes it and the answer is
        // the same as for a missing key.
        QVERIFY(ConsultaValor(session(), table, QStringLiteral("TEXTO"), QStringLiteral("ID"), 3,
                              QStringLiteral("ATIVO = 1"))
                    .isNull());
        // A key given as text is bound as text, never spliced into the statement.
        QVERIFY(ConsultaValor(session(), table, QStringLiteral("TEXTO"), QStringLiteral("TEXTO"),
                              QStringLiteral("x' OR '1'='1"))
                    .isNull());
    }

    void lerConfiguracao()
    {
        connect(QStringLiteral("1"));
        // Changed from plant's connection while the session is already open, so the new value must
        // be read from the table and not from something remembered at connect time.
        plant->exec(QStringLiteral("UPDATE kolma.config_kolma SET ativa_log_auditoria = 1"));
        QCOMPARE(LerConfiguracao(session(), QStringLiteral("ativa_log_auditoria")).toInt(), 1);
        plant->exec(QStringLiteral("UPDATE kolma.config_kolma SET ativa_log_auditoria = NULL"));
        // A NULL setting stays null here, unlike ConsultaValor, which turns a NULL column into
        // empty text.
        QVERIFY(LerConfiguracao(session(), QStringLiteral("ativa_log_auditoria")).isNull());
    }

    void auditLog_data()
    {
        QTest::addColumn<QString>("setting"); // SQL for the configuration
        QTest::addColumn<int>("rowsWritten");
        // Only an explicit 0 writes an entry. 1, NULL and a missing configuration row all write
        // nothing, so the value must not be read as an ordinary on switch, nor NULL be treated as
        // 0.
        QTest::newRow("0 writes") << "UPDATE kolma.config_kolma SET ativa_log_auditoria = 0" << 1;
        QTest::newRow("1 writes nothing") << "UPDATE kolma.config_kolma SET ativa_log_auditoria = 1" << 0;
        QTest::newRow("null writes nothing")
            << "UPDATE kolma.config_kolma SET ativa_log_auditoria = NULL" << 0;
        QTest::newRow("no row writes nothing") << "DELETE FROM kolma.config_kolma" << 0;
    }
    void auditLog()
    {
        QFETCH(QString, setting);
        QFETCH(int, rowsWritten);
        connect(QStringLiteral("1"));
        plant->exec(QStringLiteral("BEGIN"));
        // The copy is a temporary table on plant's connection, so it can be read back only through
        // plant. Its rows survive the COMMIT, since that is the default for temporary tables.
        plant->exec(QStringLiteral("CREATE TEMP TABLE saved_config AS SELECT * FROM kolma.config_kolma"));
        plant->exec(QStringLiteral("COMMIT"));
        plant->exec(setting);
        const int before = auditRows();
        GravaLogAuditoria(session(), QStringLiteral("1234"), QStringLiteral("55"), QStringLiteral("66"));
        QCOMPARE(auditRows(), before + rowsWritten);
        if (rowsWritten) {
            const QString text =
                plant
                    ->scalar(QStringLiteral("SELECT observacao FROM kolma.log_kolma WHERE usuario = :u "
                                            "ORDER BY data DESC LIMIT 1"),
                             {{QStringLiteral("u"), plant->operatorUser()}})
                    .toString();
            // The text does not follow the order of the arguments: 1234 is passed first and
            // appears last, after the lot 55 and the record 66.
            QCOMPARE(text, QStringLiteral("ID_LOTE_ABATE:55; ID_REGISTRO_ABATE:66; Codigo de Barras:1234"));
        }
        // The table is emptied before the saved rows return, otherwise the changed row would
        // remain beside the restored one. Dropping the copy afterwards lets the next data row
        // create it again.
        plant->exec(QStringLiteral("DELETE FROM kolma.config_kolma"));
        plant->exec(QStringLiteral("INSERT INTO kolma.config_kolma SELECT * FROM saved_config"));
        plant->exec(QStringLiteral("DROP TABLE saved_config"));
    }

    // Makes the audit insert fail by taking away the role's right to it. The setting is 0 first,
    // since with any other value no insert would be tried and the test would prove nothing.
    void auditLogNeverRaises()
    {
        connect(QStringLiteral("1"));
        plant->exec(QStringLiteral("UPDATE kolma.config_kolma SET ativa_log_auditoria = 0"));
        plant->exec(QStringLiteral("REVOKE INSERT ON kolma.log_kolma FROM kolma_user"));
        // In PostgreSQL a failed statement normally blocks the rest of its transaction. The SELECT
        // 1 after the audit call therefore shows that the failure was contained and not merely
        // hidden.
        session().beginTransaction();
        GravaLogAuditoria(session(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"));
        // The caller's transaction is still usable.
        QCOMPARE(Query(session(), QStringLiteral("SELECT 1")).scalar().toInt(), 1);
        session().rollback();
        // The grant is committed and shared by all tests, and plantStampsAreTruncated needs the
        // insert to work again.
        plant->exec(QStringLiteral("GRANT INSERT ON kolma.log_kolma TO kolma_user"));
    }

    // Stamps written by the plant's routines are truncated to the second like the station's clock,
    // never rounded up into a second (or a day) that has not come yet.
    void plantStampsAreTruncated_data()
    {
        QTest::addColumn<QString>("acao");    // run in the transaction; empty: the station's audit entry
        QTest::addColumn<QString>("carimbo"); // the stamp it wrote
        // Ordered by id and not by date, because the date is the value under examination.
        const QString ultimoLog =
            QStringLiteral("SELECT data FROM kolma.log_kolma ORDER BY id_log_kolma DESC LIMIT 1");
        QTest::newRow("audit entry") << QString() << ultimoLog;
        QTest::newRow("audit routine")
            << QStringLiteral("SELECT kolma.grava_log_kolma('TESTE', 'TESTE', 'TESTE')") << ultimoLog;
        QTest::newRow("reversal log")
            << QStringLiteral("SELECT kolma_pec.pkg_registro_abate_estornar_classificacao_final(9, 'A')")
            << ultimoLog;
        QTest::newRow("second copy")
            << QStringLiteral("SELECT kolma_pec.registrar_impressao_etiqueta('0101', CURRENT_DATE, 1, 1)")
            << QStringLiteral(
                   "SELECT data_imp_segunda_via FROM kolma_pec.registro_abate WHERE id_registro_abate = 1");
        QTest::newRow("layout use")
            << QStringLiteral("SELECT kolma_ven.pkg_layout_exp_setar_data_utilizacao(1)")
            << QStringLiteral("SELECT data_utilizacao FROM kolma_ven.layout_exp WHERE id_layout_exp = 1");
    }
    void plantStampsAreTruncated()
    {
        QFETCH(QString, acao);
        QFETCH(QString, carimbo);
        connect(QStringLiteral("1"));
        plant->exec(QStringLiteral("UPDATE kolma.config_kolma SET ativa_log_auditoria = 0"));
        // A transaction whose clock stands in the second half of a second.
        bool segundaMetade = false;
        // LOCALTIMESTAMP is fixed when a transaction begins, so new transactions are started until
        // one falls in the second half of a second. At 10.7 s the expression gives 10700000 %
        // 1000000 = 700000, which is accepted. There, rounding would give 11 and truncation 10; in
        // the first half both give 10 and a wrong stamp would go unnoticed.
        for (int tentativa = 0; tentativa < 40 && !segundaMetade; ++tentativa) {
            session().beginTransaction();
            segundaMetade =
                Query(session(),
                      QStringLiteral("SELECT extract(microseconds FROM LOCALTIMESTAMP)::integer % 1000000"))
                    .scalar()
                    .toInt() >= 500000;
            if (!segundaMetade) {
                session().rollback();
                // Each wait moves the next start by at least about 37 ms, so forty tries span more
                // than a second and are bound to meet a second half under normal timing.
                QTest::qWait(37);
            }
        }
        QVERIFY(segundaMetade);
        Query(session(),
              QStringLiteral("UPDATE kolma_pec.registro_abate SET imprimiu = 1 WHERE id_registro_abate = 1"))
            .exec();
        if (acao.isEmpty())
            GravaLogAuditoria(session(), QStringLiteral("0101"), QStringLiteral("1"), QStringLiteral("1"));
        else
            Query(session(), acao).exec();
        // Read inside the same transaction: the new stamp is not committed, and the clock it is
        // compared with is the one fixed when this transaction began.
        const QDateTime escrito = Query(session(), carimbo).scalar().toDateTime();
        const QDateTime agora =
            Query(session(), QStringLiteral("SELECT date_trunc('second', LOCALTIMESTAMP)"))
                .scalar()
                .toDateTime();
        // Rolled back before the comparison, because a failing QCOMPARE leaves the function at
        // once and would keep the transaction open. It also undoes the entry and the change to
        // record 1.
        session().rollback();
        QCOMPARE(escrito, agora);
    }

    void inListTypes_data()
    {
        QTest::addColumn<QVariant>("value");
        // Names the column of kolma.clausula_in that must receive the value, which depends on its
        // type: numbers, dates and text each have their own.
        QTest::addColumn<QString>("column"); // empty: refused
        QTest::newRow("int") << QVariant(42) << "numero";
        QTest::newRow("short") << QVariant::fromValue<short>(4) << "numero";
        QTest::newRow("byte") << QVariant::fromValue<uchar>(4) << "numero";
        QTest::newRow("double") << QVariant(2.5) << "numero";
        QTest::newRow("date") << QVariant(QDate(2026, 5, 1)) << "data";
        QTest::newRow("text") << QVariant(QStringLiteral("ação")) << "caracter";
        QTest::newRow("bool") << QVariant(true) << "";
        // The value 5 would fit a smaller type, but the variant's type decides and not its size,
        // so a caller holding a 64-bit number has to convert it first.
        QTest::newRow("64-bit integer") << QVariant(qlonglong(5)) << "";
        QTest::newRow("null") << QVariant() << "";
    }
    void inListTypes()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, column);
        connect(QStringLiteral("1"));
        // Clears the key first, so entries from an earlier row cannot be mistaken for this one's.
        LimpaClausulaIn(session(), 777);
        if (column.isEmpty()) {
            try {
                InsereClausulaIn(session(), 777, value);
                QFAIL("accepted an unsupported type");
            } catch (const AppError& error) {
                QCOMPARE(error.message(), QStringLiteral("Tipo de dado inválido!"));
            }
            // A refusal must also leave nothing behind: the type is rejected before any entry is
            // stored under the key.
            QCOMPARE(
                Query(session(), QStringLiteral("SELECT count(*) FROM kolma.clausula_in WHERE chave = 777"))
                    .scalar()
                    .toInt(),
                0);
            return;
        }
        InsereClausulaIn(session(), 777, value);
        // The list belongs to the session that filled it.
        const QVariant stored =
            Query(session(), QStringLiteral("SELECT %1 FROM kolma.clausula_in WHERE chave = 777").arg(column))
                .scalar();
        // Compared after conversion, because the column returns its own type: a short 4 goes in
        // and a number of another width may come out.
        if (column == QLatin1String("numero"))
            QCOMPARE(stored.toDouble(), value.toDouble());
        else if (column == QLatin1String("data"))
            QCOMPARE(stored.toDate(), value.toDate());
        else
            QCOMPARE(stored.toString(), value.toString());
        LimpaClausulaIn(session(), 777);
        QCOMPARE(Query(session(), QStringLiteral("SELECT count(*) FROM kolma.clausula_in WHERE chave = 777"))
                     .scalar()
                     .toInt(),
                 0);
    }

    void resultTypes()
    {
        connect(QStringLiteral("1"));
        Query query(session(), QStringLiteral("SELECT * FROM kolma.teste_numeros ORDER BY p2 NULLS LAST"));
        query.exec();
        QVERIFY(query.next());
        // Looks a column up by name. The calls mix "p2" with "P4" while the server reports lower
        // case, so they also show that the lookup ignores case.
        const auto type = [&](const char* name) {
            return query.fields().at(query.fieldIndex(QString::fromLatin1(name))).type;
        };
        QCOMPARE(type("p2"), FieldType::Int8);
        QCOMPARE(type("P4"), FieldType::Int16);
        QCOMPARE(type("P8"), FieldType::Int32);
        QCOMPARE(type("P18"), FieldType::Int64);
        QCOMPARE(type("PESO"), FieldType::Float);
        // A numeric without precision or scale gets the general type, because its column
        // definition does not say whether the values are whole.
        QCOMPARE(type("LIVRE"), FieldType::Number);
        QCOMPARE(type("QUANDO"), FieldType::DateTime);
        QCOMPARE(type("DIA"), FieldType::Date);
        QCOMPARE(query.value(QStringLiteral("P18")).metaType().id(), int(QMetaType::LongLong));
        QCOMPARE(query.value(QStringLiteral("P18")).toLongLong(), 123456789012345678LL);
        QCOMPARE(query.value(QStringLiteral("PESO")).toDouble(), 1234.567);
        // For such a column the value decides: 42 arrives as a 64-bit integer, while 2.5 in the
        // second row is read as a fraction.
        QCOMPARE(query.value(QStringLiteral("LIVRE")).metaType().id(), int(QMetaType::LongLong));
        QCOMPARE(query.value(QStringLiteral("I8")).toLongLong(), 9000000000LL);
        QCOMPARE(query.value(QStringLiteral("QUANDO")).toDateTime(),
                 QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(query.value(QStringLiteral("DIA")).toDate(), QDate(2026, 1, 2));
        QVERIFY(query.next());
        QVERIFY(query.value(QStringLiteral("P8")).isNull());
        QCOMPARE(query.value(QStringLiteral("LIVRE")).toDouble(), 2.5);
        // Dates bound as parameters come back as they went, whatever the session's time zone.
        plant->exec(QStringLiteral("UPDATE kolma.config_kolma SET fuso_horario = 'KOL-05:00'"));
        // A new session is needed for the changed zone to count, since the existing one was set up
        // before the update.
        connect(QStringLiteral("1"));
        Query echo(session(), QStringLiteral("SELECT CAST(:d AS timestamp(0)) D, CAST(:e AS date) E"));
        echo.bind(QStringLiteral("d"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        echo.bind(QStringLiteral("e"), QDate(2026, 1, 2));
        echo.exec();
        QVERIFY(echo.next());
        // The time went out as 03:04:05 and must return as 03:04:05; any conversion between the
        // station's zone and the session's would show as a shift of hours.
        QCOMPARE(echo.value(QStringLiteral("D")).toDateTime(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(echo.value(QStringLiteral("E")).toDate(), QDate(2026, 1, 2));
        plant->exec(QStringLiteral("UPDATE kolma.config_kolma SET fuso_horario = NULL"));
    }

    void wideWholeNumbers_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected"); // a 64-bit integer when it fits, else the exact text
        const QString beyond = QStringLiteral("12345678901234567890");
        QTest::newRow("numeric(20,0) beyond 64 bits") << "numeric(20,0)" << beyond << QVariant(beyond);
        // This is 2^63 - 1, the last value that fits. The next row adds one and must switch to
        // text, although the declared type is the same, so the choice is made per value.
        QTest::newRow("numeric(20,0) largest 64-bit")
            << "numeric(20,0)"
            << "9223372036854775807" << QVariant(qlonglong(9223372036854775807LL));
        QTest::newRow("numeric(20,0) one above")
            << "numeric(20,0)"
            << "9223372036854775808" << QVariant(QStringLiteral("9223372036854775808"));
        QTest::newRow("numeric(19,0) smallest 64-bit")
            << "numeric(19,0)"
            << "-9223372036854775808" << QVariant(std::numeric_limits<qlonglong>::min());
        QTest::newRow("numeric(38,0) negative")
            << "numeric(38,0)"
            << "-99999999999999999999999999999999999999"
            << QVariant(QStringLiteral("-99999999999999999999999999999999999999"));
        // The same rule holds without a declared precision. A double would keep only about 16 of
        // these 30 digits, so the exact text is returned.
        QTest::newRow("numeric beyond 64 bits")
            << "numeric"
            << "123456789012345678901234567890" << QVariant(QStringLiteral("123456789012345678901234567890"));
        QTest::newRow("numeric that fits") << "numeric"
                                           << "-42" << QVariant(qlonglong(-42));
    }
    void wideWholeNumbers()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        connect(QStringLiteral("1"));
        // The parameter is cast to text first and only then to the number type, so it travels as a
        // string and the digits reach the server unchanged.
        Query query(session(), QStringLiteral("SELECT CAST(CAST(:v AS text) AS %1) N").arg(type));
        query.bind(QStringLiteral("v"), text);
        const QVariant value = query.scalar();
        // QVariant equality can convert between numeric types, so a double with the same value
        // might pass the second check. Comparing the types first rules that out.
        QCOMPARE(value.metaType(), expected.metaType());
        QCOMPARE(value, expected);
    }

    // A failed statement raises an error but does not end the transaction by itself: PostgreSQL
    // refuses further work until the rollback, after which the same session is usable again.
    void failedStatementInTransaction()
    {
        connect(QStringLiteral("1"));
        session().beginTransaction();
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 Query(session(), QStringLiteral("SELECT * FROM no_such_table")).exec());
        session().rollback();
        QCOMPARE(Query(session(), QStringLiteral("SELECT 2")).scalar().toInt(), 2);
    }

    // The rows vary two things: whether a transaction was open when the session ended, which
    // decides if the program may reconnect by itself, and whether the caller reads far enough to
    // notice the loss.
    void lostWhileRowsStream_data()
    {
        QTest::addColumn<bool>("transacao");
        QTest::addColumn<bool>("todasAsLinhas"); // false: the caller keeps only the first row
        QTest::newRow("autocommit, every row read") << false << true;
        QTest::newRow("transaction, every row read") << true << true;
        QTest::newRow("transaction, first row only") << true << false;
    }
    void lostWhileRowsStream()
    {
        QFETCH(bool, transacao);
        QFETCH(bool, todasAsLinhas);
        connect(QStringLiteral("1"));
        // The backend's process id identifies the server session, so a different number at the end
        // proves that a new one was opened.
        const int pid = Query(session(), QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt();
        if (transacao)
            session().beginTransaction();
        const auto perdida = [](const DbError& error) {
            return error.isConnectionLost() && error.message() == DbError::connectionLostText();
        };
        // The first row is made before the second one ends the session: the failure shows at the
        // exec or at a fetch, never as the end of the result.
        bool perdeu = false;
        try {
            // CASE calls the function only for g = 2, so row 1 can be delivered before the session
            // ends and row 3 is never produced.
            Query rows(session(), QStringLiteral("SELECT g, CASE WHEN g = 2 THEN kolma.teste_derruba() END "
                                                 "FROM generate_series(1, 3) g"));
            rows.exec();
            while (rows.next()) {
                if (!todasAsLinhas)
                    break;
            }
        } catch (const DbError& error) {
            QVERIFY2(perdida(error), error.what());
            perdeu = true;
        }
        // Required only when all rows are read. A caller that stops at the first row may see no
        // error here, and then learns of the loss from its next statement.
        if (todasAsLinhas)
            QVERIFY2(perdeu, "a fetch that lost its session read as the end of the result");
        if (transacao) {
            // Nothing runs in a new session until the caller has rolled back.
            try {
                // The work done before the loss is gone, so running this statement in a new
                // session would let the caller commit half of a transaction. It must fail with the
                // same error instead.
                Query(session(), QStringLiteral("SELECT 1")).exec();
                QFAIL("a lost transaction was silently replaced");
            } catch (const DbError& error) {
                QVERIFY2(perdida(error), error.what());
            }
            QVERIFY(session().transactionLost());
            // commit() cannot succeed once the transaction is lost, and it does not clear that
            // state either. Only rollback() does, after which the next use may reconnect.
            QVERIFY_THROWS_EXCEPTION(DbError, session().commit());
            session().rollback();
        }
        // Company 1 was set by the connect steps, so reading it back shows that the new session
        // went through them again.
        QCOMPARE(EmpresaAtual(session()), 1);
        QVERIFY(Query(session(), QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt() != pid);
    }

    // Each statement is planned once per session and runs again with new values, which travel as
    // parameters and never as text of the statement; a new session prepares it again.
    void statementsPreparedOncePerSession()
    {
        connect(QStringLiteral("1"));
        // :valor comes first in the text, though roda binds id first. Parameters are numbered by
        // their place in the statement, so :valor becomes $1 and :id becomes $2, while the cast's
        // double colon is left alone.
        const QString sql =
            QStringLiteral("SELECT texto, :valor::text ECO FROM kolma.teste_valor WHERE id = :id");
        const QString perigoso = QStringLiteral("x'); DROP TABLE kolma.teste_valor; --");
        // Runs the statement with a new Query object each time, so reuse of the plan has to come
        // from the session and not from the object. Returns both columns joined by a bar.
        const auto roda = [&](int id, const QString& valor) -> QString {
            Query q(session(), sql);
            q.bind(QStringLiteral("id"), id);
            q.bind(QStringLiteral("valor"), valor);
            q.exec();
            // On failure QVERIFY executes a plain return, which is not allowed in a lambda that
            // returns a QString. The inner void lambda takes that return; the failure is recorded
            // and roda continues.
            [&] { QVERIFY(q.next()); }();
            return q.value(QStringLiteral("TEXTO")).toString() + QLatin1Char('|') +
                   q.value(QStringLiteral("ECO")).toString();
        };
        // pg_prepared_statements lists only the current session's statements. The last condition
        // leaves out this query itself, and a second copy of the statement would show up joined
        // with " / ".
        const auto preparados = [&] {
            Query q(
                session(),
                QStringLiteral(
                    "SELECT string_agg(statement, ' / ') FROM pg_prepared_statements WHERE "
                    "statement LIKE '%ECO FROM kolma.teste_valor%' AND statement NOT LIKE '%pg_prepared%'"));
            return q.scalar().toString();
        };
        QCOMPARE(roda(1, perigoso), QStringLiteral("um|") + perigoso);
        QCOMPARE(roda(3, QStringLiteral("dois")), QStringLiteral("tres|dois"));
        // One prepared statement, the program's text with numbered parameters, no value in it.
        QCOMPARE(preparados(),
                 QStringLiteral("SELECT texto, $1::text ECO FROM kolma.teste_valor WHERE id = $2"));
        const int pid = Query(session(), QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt();
        plant->exec(QStringLiteral("SELECT pg_terminate_backend(:pid)"), {{QStringLiteral("pid"), pid}});
        // The first statement after the cut reports the loss and is not repeated behind the
        // caller's back. Only the following call opens the new session.
        QVERIFY_THROWS_EXCEPTION(DbError, Query(session(), QStringLiteral("SELECT 1")).exec());
        QCOMPARE(roda(1, QStringLiteral("de novo")), QStringLiteral("um|de novo"));
        // Prepared statements end with their session, so the same single entry here shows that it
        // was prepared once more after reconnecting.
        QCOMPARE(preparados(),
                 QStringLiteral("SELECT texto, $1::text ECO FROM kolma.teste_valor WHERE id = $2"));
    }

    // Ends the session from plant's connection while no statement is running, so the program
    // learns of it only at the next use. With no transaction open, one failed statement is all the
    // caller sees.
    void droppedConnectionReopens()
    {
        connect(QStringLiteral("12"));
        const int pid = Query(session(), QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt();
        plant->exec(QStringLiteral("SELECT pg_terminate_backend(:pid)"), {{QStringLiteral("pid"), pid}});
        try {
            Query(session(), QStringLiteral("SELECT 1")).exec();
            QFAIL("a statement on a dropped connection succeeded");
        } catch (const DbError& error) {
            QVERIFY2(error.isConnectionLost(), error.what());
            // Besides the class of the error, the Portuguese text meant for the operator is
            // checked, so the raw message from libpq alone is not enough.
            QVERIFY2(error.message().contains(QStringLiteral("conexão")), error.what());
        }
        // The next use reconnects and runs the session steps again.
        QCOMPARE(EmpresaAtual(session()), 12);
        QVERIFY(Query(session(), QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt() != pid);
    }
};

// Creates a QCoreApplication without a GUI, so the tests run on a machine without a display. The
// moc file is included below because the class with Q_OBJECT is defined in this source file and
// its code needs the full definition.
QTEST_GUILESS_MAIN(TestData)
#include "tst_data.moc"
