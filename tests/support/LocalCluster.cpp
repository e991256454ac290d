/*
 * Runs the PostgreSQL command-line tools to build and control a server for a test. The constructor
 * makes the folders and picks the port, initPrimary or initStandbyOf fills the data folder and
 * appends the settings, and only then can start work. A standby is copied over the primary's
 * socket, so the primary must already be running. The tools that change the cluster go through
 * run, which turns a failure into an exception, and m_running tells the destructor whether there
 * is a server to stop.
 */
#include "support/LocalCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Ends in a slash because program names are appended to it directly.
const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

bool asRoot()
{
    return geteuid() == 0;
}

// initdb and the server refuse root: the folders go to the postgres system user.
void giveToServer(const QString& path)
{
    if (!asRoot())
        return;
    // chown changes this one path and not what lies below it, so the constructor calls this for
    // each folder it made.
    const passwd* owner = getpwnam("postgres");
    if (!owner || chown(QFile::encodeName(path).constData(), owner->pw_uid, owner->pw_gid) != 0)
        throw std::runtime_error("cannot give " + path.toStdString() + " to the postgres user");
}
} // namespace

LocalCluster::LocalCluster(const QString& folder, const QString& name)
    : m_folder(QDir(folder).filePath(name)), m_dataDir(QDir(m_folder).filePath(QStringLiteral("data"))),
      m_socketDir(QDir(m_folder).filePath(QStringLiteral("run"))), m_port(freePort())
{
    // Making the socket folder also makes m_folder, its parent. The data folder is left to initdb
    // or pg_basebackup, which create it.
    if (!QDir().mkpath(m_socketDir))
        throw std::runtime_error("cannot create " + m_socketDir.toStdString());
    // The postgres user must pass through the caller's folder to reach its own: 0711 lets others
    // enter it but not list it.
    if (asRoot())
        chmod(QFile::encodeName(folder).constData(), 0711);
    giveToServer(m_folder);
    giveToServer(m_socketDir);
}

LocalCluster::~LocalCluster()
{
    if (!m_running)
        return;
    // An exception must not leave a destructor, so a failed stop is only logged.
    try {
        stopImmediately();
    } catch (const std::exception& error) {
        qInfo("%s", error.what());
    }
}

// Binds to port 0, which makes the kernel pick an unused port, and reads the choice back with
// getsockname. The socket is closed before returning, so the port is not reserved for the caller.
int LocalCluster::freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    if (port == 0)
        throw std::runtime_error("no free port on 127.0.0.1");
    return port;
}

void LocalCluster::run(const QString& program, const QStringList& args, int timeoutMs) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps a password from the caller's environment out of the tools; their sessions use the
    // socket, which asks for none.
    env.remove(QStringLiteral("PGPASSWORD"));
    process.setProcessEnvironment(env);
    if (asRoot())
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                             QStringLiteral("--"), kBin + program} +
                                                     args);
    else
        process.start(kBin + program, args);
    const bool finished = process.waitForFinished(timeoutMs);
    // A time-out, a crash and a nonzero exit code all count as failure. The channels are merged,
    // so the exception carries the tool's normal output as well as its errors.
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (!finished)
            process.kill();
        throw std::runtime_error(program.toStdString() + " failed: " + process.readAll().toStdString());
    }
}

// Appends to the end of the file because PostgreSQL uses the last value given for a setting. A
// standby's copied file already holds its primary's lines: with port 5433 copied and 5434
// appended, it listens on 5434. The data folder must exist by now.
void LocalCluster::configure()
{
    QFile conf(QDir(m_dataDir).filePath(QStringLiteral("postgresql.conf")));
    if (!conf.open(QIODevice::Append | QIODevice::Text))
        throw std::runtime_error("cannot write postgresql.conf");
    // fsync off: the machine does not crash here, only the server is killed.
    conf.write(QStringLiteral("\nlisten_addresses = '127.0.0.1'\nport = %1\nunix_socket_directories = '%2'\n"
                              "fsync = off\n")
                   .arg(m_port)
                   .arg(m_socketDir)
                   .toUtf8());
}

void LocalCluster::initPrimary()
{
    run(QStringLiteral("initdb"),
        {QStringLiteral("-D"), m_dataDir, QStringLiteral("-U"), QStringLiteral("postgres"),
         QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
         QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
         QStringLiteral("--no-sync")});
    configure();
}

// pg_basebackup connects to the primary as a client, so that server must be started first. The
// fast checkpoint saves waiting for a spread-out one, and the log is streamed alongside the copy
// so that the copy is complete by itself.
void LocalCluster::initStandbyOf(const LocalCluster& primary)
{
    // -R writes primary_conninfo and standby.signal: the copy follows the primary's stream.
    run(QStringLiteral("pg_basebackup"),
        {QStringLiteral("-h"), primary.socketDir(), QStringLiteral("-p"), QString::number(primary.port()),
         QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-D"), m_dataDir,
         QStringLiteral("-R"), QStringLiteral("-X"), QStringLiteral("stream"), QStringLiteral("-c"),
         QStringLiteral("fast"), QStringLiteral("--no-sync")});
    configure();
}

void LocalCluster::start()
{
    // -w waits until the server is ready, so sessions can be opened once this returns. -l sends
    // the server's output to a file instead of the pipe that run reads.
    run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_dataDir, QStringLiteral("-l"),
                                   QDir(m_folder).filePath(QStringLiteral("server.log")),
                                   QStringLiteral("-w"), QStringLiteral("start")});
    m_running = true;
}

void LocalCluster::stopImmediately()
{
    // Cleared before the tool runs, so that after a failure here the destructor does not try a
    // second stop.
    m_running = false;
    run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_dataDir, QStringLiteral("-m"),
                                   QStringLiteral("immediate"), QStringLiteral("stop")});
}

void LocalCluster::promote()
{
    // Works only on a running standby; -w waits for the promotion to end, so the server takes
    // writes when this returns.
    run(QStringLiteral("pg_ctl"),
        {QStringLiteral("-D"), m_dataDir, QStringLiteral("-w"), QStringLiteral("promote")});
}

QString LocalCluster::adminConnInfo(const QString& database) const
{
    // libpq takes a host that begins with a slash as a socket folder, not a machine name.
    return QStringLiteral("host=%1 port=%2 dbname=%3").arg(m_socketDir).arg(m_port).arg(database);
}

QStringList LocalCluster::environment() const
{
    return {QStringLiteral("PGHOST=") + m_socketDir, QStringLiteral("PGPORT=") + QString::number(m_port),
            QStringLiteral("PGUSER=postgres")};
}

// Does not go through run: the socket needs no switch to the postgres user, and merged channels
// would mix notices into the result. Columns are separated by a bar and rows by line breaks, so
// SELECT 1, 2 returns 1|2. Outer white space is trimmed.
QString LocalCluster::psql(const QString& database, const QString& sql) const
{
    QProcess process;
    process.start(kBin + QStringLiteral("psql"),
                  {QStringLiteral("-X"), QStringLiteral("-At"), QStringLiteral("-v"),
                   QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), m_socketDir, QStringLiteral("-p"),
                   QString::number(m_port), QStringLiteral("-U"), QStringLiteral("postgres"),
                   QStringLiteral("-d"), database, QStringLiteral("-c"), sql});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        throw std::runtime_error("psql failed: " + process.readAllStandardError().toStdString());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
