#pragma once

#include "data/StatementCache.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class QSqlError;
class DbError;
struct pg_conn;
struct pg_result;

// The one database session of the module (PostgreSQL through QPSQL). "database" takes a libpq
// connection string ("host=... port=... dbname=...", several servers as "host=a,b port=p,q") or a
// plain database name; libpq's environment (PGHOST, PGPORT...) fills in what it does not say.
// Every connect, a reconnect too, goes through libpq's list of servers again, so after a failover
// the session lands on whichever server now takes writes.
class Connection {
public:
    explicit Connection(const QString& name);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setDatabase(const QString& database) { m_database = database; }
    const QString& database() const { return m_database; }
    void setUserName(const QString& user) { m_userName = user; }
    const QString& userName() const { return m_userName; }
    void setPassword(const QString& password) { m_password = password; }
    // Extra text parameters of the connection (for example "DEFAULT COMPANY").
    void setParam(const QString& name, const QString& value) { m_params.insert(name.toUpper(), value); }
    QString param(const QString& name) const { return m_params.value(name.toUpper()); }

    // "host:port" of the open session's server (empty when closed).
    QString serverAddress() const;
    // Every session needs a server that takes writes: one on a standby (or any read-only server)
    // is refused at connect with this text, which names the server.
    static QString readOnlyServerText(const QString& address);

    // What another session with the same login needs (a worker thread opens its own session:
    // a session belongs to the thread that made it). Copied by value, never logged.
    struct Login {
        QString database;
        QString userName;
        QString password;
        QMap<QString, QString> params;
    };
    Login login() const { return {m_database, m_userName, m_password, m_params}; }
    void setLogin(const Login& login)
    {
        m_database = login.database;
        m_userName = login.userName;
        m_password = login.password;
        m_params = login.params;
    }

    // Runs right after every successful connect; a failure closes the connection again.
    void setAfterConnect(std::function<void(Connection&)> hook) { m_afterConnect = std::move(hook); }

    // Opens when closed (an open connection is left as it is). Throws DbError, also when the user
    // name or the password is empty: nothing of the login comes from libpq's environment.
    void open();
    void close();
    bool isOpen() const;
    // True when the server went away under an open connection.
    bool isBroken() const;
    // Reconnects a broken connection (running the after-connect steps again). Throws DbError.
    void ensureUsable();

    // A session lost inside a transaction is not silently replaced: every use throws a lost
    // connection until rollback() (or a new transaction) acknowledges that the work is gone, so
    // nothing of it can run half in the old transaction and half in autocommit.
    void beginTransaction();
    // With a setting for this transaction alone (a SET LOCAL statement), sent with BEGIN in one
    // round trip.
    void beginTransaction(const QString& localSetting);
    void commit();   // throws when the transaction died with its session
    void rollback(); // never throws; a broken connection has nothing left to roll back
    bool transactionLost() const { return m_transactionLost; }
    bool inTransaction() const { return m_inTransaction; }

    QSqlDatabase& sqlDatabase() { return m_db; }

    // Turns a driver error into a DbError, noting a lost connection.
    DbError errorFrom(const QSqlError& error);
    // The same for a failed libpq result (null when libpq returned none).
    DbError errorFromResult(const pg_result* result);

    // The session's libpq handle (null when closed) and its prepared statements.
    pg_conn* pgConnection() const;
    StatementCache& statements() { return m_statementCache; }
    // Statements sent so far (for the benchmarks).
    qint64 statementCount() const { return m_statements; }
    void countStatement() { ++m_statements; }

private:
    void applySettings();
    void openSession(bool probeReadOnly);
    void reopen();
    bool serverIsReadOnly() const;
    QString standbyReached() const;
    DbError errorWith(QString text, const QString& state, bool connectionError);

    QString m_name;
    QSqlDatabase m_db;
    QString m_database;
    QString m_userName;
    QString m_password;
    QMap<QString, QString> m_params;
    std::function<void(Connection&)> m_afterConnect;
    bool m_inTransaction = false;
    bool m_transactionLost = false;
    bool m_everOpened = false;     // a closed connection that was open once reopens on its next use
    bool m_writableTarget = false; // libpq itself skips servers that refuse writes
    qint64 m_statements = 0;
    StatementCache m_statementCache; // belongs to the current session
};
