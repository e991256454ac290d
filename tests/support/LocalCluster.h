#pragma once

#include <QString>
#include <QStringList>

// A PostgreSQL 15 cluster of a test's own on 127.0.0.1, in a folder the caller owns: made with
// initdb, or as the streaming standby of another with pg_basebackup -R. Superuser sessions use the
// folder's socket without a password; TCP asks for one. Root runs the server as "postgres".
// Stopped at once when destroyed.
class LocalCluster {
public:
    LocalCluster(const QString& folder, const QString& name);
    ~LocalCluster();
    LocalCluster(const LocalCluster&) = delete;
    LocalCluster& operator=(const LocalCluster&) = delete;

    // Each throws std::runtime_error with the tool's output when it fails.
    void initPrimary();
    void initStandbyOf(const LocalCluster& primary);
    void start();
    void stopImmediately(); // as a machine that dies: no checkpoint, sessions cut
    void promote();

    int port() const { return m_port; }
    const QString& socketDir() const { return m_socketDir; }
    // libpq settings of a superuser session over the socket.
    QString adminConnInfo(const QString& database) const;
    // Runs one statement with psql and returns its output (unaligned, tuples only).
    QString psql(const QString& database, const QString& sql) const;
    // Environment for tools that take the server from PG* variables.
    QStringList environment() const;

    static int freePort();

private:
    void run(const QString& program, const QStringList& args, int timeoutMs = 120000) const;
    void configure();

    QString m_folder;
    QString m_dataDir;
    QString m_socketDir;
    int m_port = 0;
    bool m_running = false;
};
