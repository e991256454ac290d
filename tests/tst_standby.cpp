// db/standby.sh as plant IT runs it, on two Debian clusters of the test's own on 127.0.0.1 (their
// configuration under a private PG_CLUSTER_CONF_ROOT): the standby made, the primary lost and the
// standby promoted, the old primary rebuilt with pg_rewind, then the planned switch back to the
// first machine, again with pg_rewind: never a whole new copy.
#include "support/LocalCluster.h"
#include "support/StrictWarnings.h"
#include "support/TestPlant.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Result of one external program. codigo stays at -1 unless the program ended by itself, so a
// crash or a timeout can't pass for an exit code of 0. texto holds what it printed, trimmed at
// both ends.
struct Saida {
    int codigo = -1;
    QString texto;
};
} // namespace

// Drives the script through one long scenario. initTestCase() builds the private configuration and
// the first cluster, the single test slot walks both clusters through their change of roles, and
// cleanupTestCase() drops them. standby(), sql() and pgctl() all go through executar(), so they
// share the environment built in initTestCase(). The rows of the table marca are the evidence:
// each phase adds one, and confereEspera() looks for the whole sequence on the other side.
class TestStandby : public QObject {
    Q_OBJECT

    QTemporaryDir pasta;
    // Filled in initTestCase() and handed to every program started here. Run before that, the
    // Debian tools would not see the private configuration root.
    QProcessEnvironment ambiente;
    QString primario; // cluster names, "15/NAME"
    QString espera;
    // Ports are picked at run time and belong to the cluster, not to its role: after the failover
    // portaEspera is the port of the primary.
    int portaPrimario = 0;
    int portaEspera = 0;

    // Runs a program to its end and returns its exit code with its output. It blocks, so a test
    // step starts only when the one before has finished.
    Saida executar(const QString& programa, const QStringList& argumentos) const
    {
        QProcess processo;
        processo.setProcessEnvironment(ambiente);
        // Error output is merged in, so that texto can serve as the failure message of the
        // QVERIFY2 checks.
        processo.setProcessChannelMode(QProcess::MergedChannels);
        processo.start(programa, argumentos);
        Saida s;
        // The limit is 180000 ms, three minutes. A program still running then is killed and waited
        // for, which makes its exit status a crash and the code -1; what it printed up to there is
        // still read.
        if (!processo.waitForFinished(180000)) {
            processo.kill();
            processo.waitForFinished();
        }
        s.codigo = processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1;
        s.texto = QString::fromUtf8(processo.readAll()).trimmed();
        return s;
    }
    Saida standby(const QStringList& argumentos) const
    {
        // The script is taken from the source tree, so KOLMA_SOURCE_DIR has to be set for the test
        // run.
        return executar(qEnvironmentVariable("KOLMA_SOURCE_DIR") + QStringLiteral("/db/standby.sh"),
                        argumentos);
    }
    // One statement on a cluster as its superuser, through Debian's psql.
    QString sql(const QString& cluster, const QString& comando) const
    {
        // -X skips any psqlrc and -At prints bare values, so a boolean comes back as exactly "t"
        // or "f" and can be compared as text. ON_ERROR_STOP gives a failed statement a non-zero
        // exit code.
        const Saida s =
            executar(QStringLiteral("runuser"),
                     {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                      QStringLiteral("psql"), QStringLiteral("--cluster"), cluster, QStringLiteral("-X"),
                      QStringLiteral("-At"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                      QStringLiteral("-d"), QStringLiteral("postgres"), QStringLiteral("-c"), comando});
        // A failed statement is reported but doesn't stop the caller. The error text is returned
        // in place of the value, so a comparison with the expected value fails as well.
        if (s.codigo != 0)
            qWarning("psql on %s: %s", qPrintable(cluster), qPrintable(s.texto));
        return s.texto;
    }
    Saida pgctl(const QString& cluster, const QStringList& argumentos) const
    {
        // pg_ctlcluster wants version and name apart: "15/db1_4711" is passed on as "15" and
        // "db1_4711".
        return executar(QStringLiteral("pg_ctlcluster"), QStringList{cluster.section(QLatin1Char('/'), 0, 0),
                                                                     cluster.section(QLatin1Char('/'), 1)} +
                                                             argumentos);
    }
    // The cluster streams from the other and has every row the other wrote.
    void confereEspera(const QString& cluster, const QString& principal, const QString& linhas)
    {
        // The three checks poll for up to 30 seconds each, because a server that has just started
        // needs time to connect and to replay what it missed.
        QTRY_COMPARE_WITH_TIMEOUT(sql(cluster, QStringLiteral("SELECT pg_is_in_recovery()")),
                                  QStringLiteral("t"), 30000);
        // The names are joined with blanks in the order they were written: the rows "db1", "db1
        // sync" and "db2" give "db1 db1 sync db2". A missing row or one too many changes the text.
        QTRY_COMPARE_WITH_TIMEOUT(sql(cluster, QStringLiteral("SELECT string_agg(quem, ' ' ORDER BY n) "
                                                              "FROM marca")),
                                  linhas, 30000);
        // Asked of the other side: the primary has to list a standby that is streaming. A server
        // that merely sits in recovery with old data would not pass.
        QTRY_VERIFY_WITH_TIMEOUT(standby({QStringLiteral("status"), QStringLiteral("--cluster"), principal})
                                     .texto.contains(QStringLiteral("em espera: 127.0.0.1 streaming")),
                                 30000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(pasta.isValid());
        QVERIFY2(geteuid() == 0, "db/standby.sh runs Debian's cluster tools as root");
        QVERIFY2(QFile::exists(QStringLiteral("/usr/bin/pg_createcluster")), "postgresql-common is missing");
        // The clusters' folders are the postgres user's, inside the test's folder.
        chmod(QFile::encodeName(pasta.path()).constData(), 0711);
        const passwd* postgres = getpwnam("postgres");
        QVERIFY(postgres);
        const QString raiz = pasta.filePath(QStringLiteral("etc"));
        const QString comum = pasta.filePath(QStringLiteral("common"));
        const QString dados = pasta.filePath(QStringLiteral("dados"));
        const QString soquetes = pasta.filePath(QStringLiteral("run"));
        // The servers run as the postgres user and write here, while the test runs as root, so the
        // folders have to change owner.
        for (const QString& d : {raiz, comum, dados, soquetes}) {
            QVERIFY(QDir().mkpath(d));
            QVERIFY(chown(QFile::encodeName(d).constData(), postgres->pw_uid, postgres->pw_gid) == 0);
        }
        // Defaults of new clusters, as /etc/postgresql-common/createcluster.conf gives them.
        QFile conf(comum + QStringLiteral("/createcluster.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // arg() fills in %1 and %2 alone; %v and %c stay in the text for pg_createcluster, which
        // puts version and cluster name there. With fsync off the clusters are quicker, and their
        // data need not outlive the test.
        conf.write(QStringLiteral("data_directory = '%1/%v/%c'\nunix_socket_directories = '%2'\n"
                                  "external_pid_file = ''\nfsync = off\n")
                       .arg(dados, soquetes)
                       .toUtf8());
        conf.close();
        // The replication login's password, where the postgres user's ~/.pgpass would hold it.
        const QString senha = TestPlant::randomPassword(24);
        QFile pgpass(pasta.filePath(QStringLiteral("pgpass")));
        QVERIFY(pgpass.open(QIODevice::WriteOnly));
        // Two entries with the same password: "replication" matches the streaming connections,
        // "postgres" the ordinary connection to that database which pg_rewind needs.
        pgpass.write(QStringLiteral("*:*:replication:replicador:%1\n*:*:postgres:replicador:%1\n")
                         .arg(senha)
                         .toUtf8());
        pgpass.close();
        // libpq ignores a password file that group or others can read, and it has to belong to the
        // user the server and the tools run as.
        QVERIFY(pgpass.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(chown(QFile::encodeName(pgpass.fileName()).constData(), postgres->pw_uid, postgres->pw_gid) ==
                0);

        ambiente = QProcessEnvironment::systemEnvironment();
        // Connection settings inherited from the shell would otherwise take part in choosing the
        // server a tool connects to.
        for (const char* nome : {"PGHOST", "PGPORT", "PGUSER", "PGPASSWORD", "PGDATABASE", "PGCLUSTER"})
            ambiente.remove(QString::fromLatin1(nome));
        ambiente.insert(QStringLiteral("PG_CLUSTER_CONF_ROOT"), raiz);
        ambiente.insert(QStringLiteral("PGSYSCONFDIR"), comum);
        ambiente.insert(QStringLiteral("PGPASSFILE"), pgpass.fileName());

        // The process number keeps the cluster names of two runs apart, also in the shared log
        // folder outside the temporary one.
        const QString sufixo = QString::number(QCoreApplication::applicationPid());
        primario = QStringLiteral("15/db1_") + sufixo;
        espera = QStringLiteral("15/db2_") + sufixo;
        portaPrimario = LocalCluster::freePort();
        portaEspera = LocalCluster::freePort();
        // Both ports are asked for before either cluster listens, so the same one could come back
        // twice.
        QVERIFY(portaEspera != portaPrimario);

        // db1 as the Debian package makes a plant's cluster, with the README's steps done once.
        Saida s = executar(QStringLiteral("pg_createcluster"),
                           {QStringLiteral("15"), primario.section(QLatin1Char('/'), 1), QStringLiteral("-p"),
                            QString::number(portaPrimario), QStringLiteral("-o"),
                            QStringLiteral("wal_log_hints=on"), QStringLiteral("-o"),
                            QStringLiteral("wal_keep_size=1GB")});
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        s = pgctl(primario, {QStringLiteral("start")});
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        // The GRANT covers the functions pg_rewind calls on its source server, which lets
        // replicador do the rewind without being a superuser. The first row of marca is written
        // before the standby exists, so it has to arrive with the base copy.
        sql(primario,
            QStringLiteral("CREATE ROLE replicador LOGIN REPLICATION PASSWORD '%1';"
                           "GRANT EXECUTE ON FUNCTION pg_catalog.pg_ls_dir(text, boolean, boolean), "
                           "pg_catalog.pg_stat_file(text, boolean), pg_catalog.pg_read_binary_file(text), "
                           "pg_catalog.pg_read_binary_file(text, bigint, bigint, boolean) TO replicador;"
                           "CREATE TABLE marca (n serial PRIMARY KEY, quem text NOT NULL);"
                           "INSERT INTO marca (quem) VALUES ('db1')")
                .arg(senha));
    }
    void init() { failOnUnexpectedWarnings(); }
    void cleanupTestCase()
    {
        // The names are empty when initTestCase() stopped before choosing them. The exit code is
        // not looked at, since a cluster may never have been created. The log is removed
        // separately because it lies outside the temporary folder.
        for (const QString& cluster : {espera, primario}) {
            if (cluster.isEmpty())
                continue;
            executar(QStringLiteral("pg_dropcluster"),
                     {QStringLiteral("15"), cluster.section(QLatin1Char('/'), 1), QStringLiteral("--stop")});
            QFile::remove(QStringLiteral("/var/log/postgresql/postgresql-15-%1.log")
                              .arg(cluster.section(QLatin1Char('/'), 1)));
        }
    }

    // The standby that `make` creates can be rewound later: the switch back to the first machine
    // rewinds it. The primary is lost without a word, the standby promoted, the old primary
    // rebuilt from it; then the planned switch back, and each step's data reaches the other side.
    void failoverAndSwitchBackWithoutAFreshCopy()
    {
        Saida s =
            standby({QStringLiteral("make"), QStringLiteral("127.0.0.1"), QStringLiteral("--primary-port"),
                     QString::number(portaPrimario), QStringLiteral("--cluster"), espera,
                     QStringLiteral("--port"), QString::number(portaEspera)});
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        QCOMPARE(sql(espera, QStringLiteral("SHOW wal_log_hints")), QStringLiteral("on"));
        QCOMPARE(sql(espera, QStringLiteral("SHOW wal_keep_size")), QStringLiteral("1GB"));
        confereEspera(espera, primario, QStringLiteral("db1"));

        // Synchronous commit as the status shows it.
        QVERIFY2(
            standby({QStringLiteral("sync"), QStringLiteral("on"), QStringLiteral("--cluster"), primario})
                    .codigo == 0,
            "sync on");
        // The newline in the expected text ties the match to the end of that line. As texto is
        // trimmed, it also means that another line follows.
        s = standby({QStringLiteral("status"), QStringLiteral("--cluster"), primario});
        QVERIFY2(s.texto.contains(QStringLiteral("servidor principal, commit síncrono: on\n")),
                 qPrintable(s.texto));
        // Polled, because the primary takes up the new setting and marks the standby as
        // synchronous a little after the command returns.
        QTRY_VERIFY_WITH_TIMEOUT(standby({QStringLiteral("status"), QStringLiteral("--cluster"), primario})
                                     .texto.contains(QStringLiteral("streaming sync")),
                                 30000);
        // Written once the standby counts as synchronous, so the commit waits for it. That is why
        // this row must survive the crash below.
        sql(primario, QStringLiteral("INSERT INTO marca (quem) VALUES ('db1 sync')"));
        QVERIFY2(
            standby({QStringLiteral("sync"), QStringLiteral("off"), QStringLiteral("--cluster"), primario})
                    .codigo == 0,
            "sync off");
        s = standby({QStringLiteral("status"), QStringLiteral("--cluster"), primario});
        QVERIFY2(s.texto.contains(QStringLiteral("servidor principal, commit síncrono: off\n")),
                 qPrintable(s.texto));

        // db1 is lost; db2 takes the line.
        s = pgctl(primario, {QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("immediate")});
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        s = standby({QStringLiteral("promote"), QStringLiteral("--cluster"), espera});
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        // Out of recovery, db2 accepts writes. The row added next exists on its side alone, so db1
        // can't simply go on from where it stopped. Its n may jump after a promotion, as sequences
        // are logged ahead; the checks therefore use the order, never the numbers.
        QCOMPARE(sql(espera, QStringLiteral("SELECT pg_is_in_recovery()")), QStringLiteral("f"));
        sql(espera, QStringLiteral("INSERT INTO marca (quem) VALUES ('db2')"));

        // db1 comes back as db2's standby, rewound from the crash.
        s = standby({QStringLiteral("rebuild"), QStringLiteral("127.0.0.1"), QStringLiteral("--primary-port"),
                     QString::number(portaEspera), QStringLiteral("--cluster"), primario});
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        confereEspera(primario, espera, QStringLiteral("db1 db1 sync db2"));

        // The planned switch back: db2 stopped cleanly, db1 promoted, db2 rewound behind it.
        s = pgctl(espera, {QStringLiteral("stop")});
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        s = standby({QStringLiteral("promote"), QStringLiteral("--cluster"), primario});
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        // Written before db2 is rebuilt, so finding it there shows that db2 follows db1's new
        // history.
        sql(primario, QStringLiteral("INSERT INTO marca (quem) VALUES ('db1 again')"));
        s = standby({QStringLiteral("rebuild"), QStringLiteral("127.0.0.1"), QStringLiteral("--primary-port"),
                     QString::number(portaPrimario), QStringLiteral("--cluster"), espera});
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        // The rewind has to do on its own: output that so much as mentions --fresh fails the test.
        QVERIFY2(!s.texto.contains(QStringLiteral("--fresh")), qPrintable(s.texto));
        confereEspera(espera, primario, QStringLiteral("db1 db1 sync db2 db1 again"));
    }
};

// No GUI is needed, so the test runs on a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(TestStandby)
#include "tst_standby.moc"
