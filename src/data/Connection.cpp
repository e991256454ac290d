#include "data/Connection.h"

#include "data/DbError.h"
#include "data/Query.h"
#include "platform/Log.h"

#include <QList>
#include <QPair>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <libpq-fe.h>
#include <utility>
#include <vector>

namespace {
// Seen dead within about 20 s: idle probes after 10 s, 3 unanswered 3 s apart; data unacknowledged
// for 20 s.
constexpr std::pair<const char*, const char*> kDeteccaoQueda[] = {{"keepalives_idle", "10"},
                                                                  {"keepalives_interval", "3"},
                                                                  {"keepalives_count", "3"},
                                                                  {"tcp_user_timeout", "20000"}};
const char* kDriver = "QPSQL";

PGconn* handleOf(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The driver registers the handle's type as "pg_conn*" (older builds: "PGconn*").
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.data());
}

// libpq's own rule: a URI or text with "=" is a connection string, anything else a database name.
bool isConnectionString(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.startsWith(QLatin1String("postgresql://")) ||
           trimmed.startsWith(QLatin1String("postgres://")) || trimmed.contains(QLatin1Char('='));
}

// A value in libpq's single-quoted form.
QString quoted(QString value)
{
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// Class 25, read_only_sql_transaction: marks the refusal of a standby.
const char* const kReadOnlyState = "25006";

// Servers since 14 report both at login; an older one is asked.
bool isReadOnly(PGconn* conn)
{
    const char* standby = PQparameterStatus(conn, "in_hot_standby");
    const char* readOnly = PQparameterStatus(conn, "default_transaction_read_only");
    if (standby || readOnly)
        return qstrcmp(standby, "on") == 0 || qstrcmp(readOnly, "on") == 0;
    PGresult* result =
        PQexec(conn, "SELECT pg_is_in_recovery() OR current_setting('transaction_read_only')::boolean");
    const bool yes = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1 &&
                     qstrcmp(PQgetvalue(result, 0, 0), "t") == 0;
    PQclear(result);
    return yes;
}

// Where a session landed, as the operator's message names it: never the password.
QString addressOf(PGconn* conn)
{
    QString host = QString::fromUtf8(PQhost(conn));
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('/')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return host + QLatin1Char(':') + QString::fromUtf8(PQport(conn));
}

// The server's notices and warnings (a session ended by a failover, a deprecation) go to the
// station's log under kolma.data instead of libpq's bare standard error.
void noticeToLog(void*, const PGresult* result)
{
    const char* severity = PQresultErrorField(result, PG_DIAG_SEVERITY_NONLOCALIZED);
    const QString text = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)).trimmed();
    qCInfo(lcData).noquote() << "server" << (severity ? severity : "NOTICE") << text;
}

// The keywords and values of a connection string, parsed by libpq itself (key=value with quotes,
// or a URI). The text is never echoed: it may hold a password.
QList<QPair<QString, QString>> parseConnInfo(const QString& text)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(text.toUtf8().constData(), &error);
    if (!options) {
        PQfreemem(error);
        throw DbError(
            QStringLiteral("Parâmetro SERVER NAME inválido: não é uma string de conexão do PostgreSQL "
                           "(palavra=valor ou postgresql://...)."),
            DbError::Kind::Connection);
    }
    QList<QPair<QString, QString>> out;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (o->val)
            out.append({QString::fromUtf8(o->keyword), QString::fromUtf8(o->val)});
    }
    PQconninfoFree(options);
    return out;
}
} // namespace

Connection::Connection(const QString& name) : m_name(name)
{
    m_db = QSqlDatabase::addDatabase(QString::fromLatin1(kDriver), m_name);
}

Connection::~Connection()
{
    close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void Connection::applySettings()
{
    m_db.setHostName({});
    m_db.setPort(-1);
    m_db.setDatabaseName({});
    QStringList options;
    QStringList given;
    bool severalServers = false;
    QString target = qEnvironmentVariable("PGTARGETSESSIONATTRS");
    if (isConnectionString(m_database)) {
        for (const auto& [key, value] : parseConnInfo(m_database)) {
            given << key;
            if (key == QLatin1String("host") || key == QLatin1String("hostaddr"))
                severalServers = severalServers || value.contains(QLatin1Char(','));
            if (key == QLatin1String("target_session_attrs"))
                target = value;
            if (key == QLatin1String("user") || key == QLatin1String("password"))
                continue; // the login always comes from USER NAME and PASSWORD
            if (key == QLatin1String("host")) {
                m_db.setHostName(value);
            } else if (key == QLatin1String("dbname")) {
                m_db.setDatabaseName(value);
            } else {
                // The driver turns every ";" of its options into a blank, quoted or not.
                if (value.contains(QLatin1Char(';')))
                    throw DbError(
                        QStringLiteral("Parâmetro SERVER NAME inválido: o valor de %1 não pode conter \";\".")
                            .arg(key),
                        DbError::Kind::Connection);
                options << key + QLatin1Char('=') + quoted(value);
            }
        }
    } else {
        m_db.setDatabaseName(m_database.trimmed());
    }
    if (!given.contains(QLatin1String("connect_timeout")))
        options << QStringLiteral("connect_timeout=10");
    // A server whose machine died sends no reset: without these a statement in hand would wait
    // for the system's TCP give-up (many minutes) before the loss is seen and the next server tried.
    for (const auto& [key, value] : kDeteccaoQueda) {
        if (!given.contains(QLatin1String(key)))
            options << QLatin1String(key) + QLatin1Char('=') + QLatin1String(value);
    }
    if (!given.contains(QLatin1String("application_name")))
        options << QStringLiteral("application_name=ClassificacaoFinal");
    // Of several servers only the primary takes the station's writes: libpq skips the others
    // (and, on a reconnect after a failover, finds the promoted one).
    if (severalServers && !given.contains(QLatin1String("target_session_attrs"))) {
        options << QStringLiteral("target_session_attrs=read-write");
        target = QStringLiteral("read-write");
    }
    m_writableTarget = target == QLatin1String("read-write") || target == QLatin1String("primary");
    m_db.setConnectOptions(options.join(QLatin1Char(';')));
    m_db.setUserName(m_userName);
    m_db.setPassword(m_password);
}

void Connection::open()
{
    openSession(true);
}

void Connection::openSession(bool probeReadOnly)
{
    if (isOpen())
        return;
    // libpq fills an empty user or password from the environment or a password file: the login is
    // exactly the one given, or none.
    if (m_userName.trimmed().isEmpty())
        throw DbError(QStringLiteral("Usuário do banco de dados não informado (USER NAME)."),
                      DbError::Kind::Connection);
    if (m_password.isEmpty())
        throw DbError(QStringLiteral("Senha do banco de dados não informada (PASSWORD)."),
                      DbError::Kind::Connection);
    applySettings();
    m_inTransaction = false;
    m_statementCache.clear(); // a new session has prepared nothing
    if (!m_db.open()) {
        const QString text = DbError::cleanText(m_db.lastError());
        m_db.close();
        // libpq names each server it skipped in its own words: say which one is only a standby.
        if (probeReadOnly && m_writableTarget) {
            const QString standby = standbyReached();
            if (!standby.isEmpty())
                throw DbError(readOnlyServerText(standby), DbError::Kind::Connection, kReadOnlyState);
        }
        throw DbError(text.isEmpty() ? QStringLiteral("Não foi possível conectar ao banco de dados.") : text,
                      DbError::Kind::Connection);
    }
    if (PGconn* conn = handleOf(m_db))
        PQsetNoticeReceiver(conn, noticeToLog, nullptr);
    // A standby takes the login and every read, and would refuse the first save.
    if (serverIsReadOnly()) {
        const QString address = serverAddress();
        m_db.close();
        throw DbError(readOnlyServerText(address), DbError::Kind::Connection, kReadOnlyState);
    }
    if (m_afterConnect) {
        try {
            m_afterConnect(*this);
        } catch (...) {
            m_db.close();
            throw;
        }
    }
    m_everOpened = true;
}

void Connection::close()
{
    if (m_db.isValid() && m_db.isOpen())
        m_db.close();
    m_inTransaction = false;
    m_statementCache.clear();
}

PGconn* Connection::pgConnection() const
{
    return isOpen() ? handleOf(m_db) : nullptr;
}

bool Connection::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

bool Connection::isBroken() const
{
    if (!isOpen())
        return false;
    PGconn* conn = handleOf(m_db);
    return conn && PQstatus(conn) == CONNECTION_BAD;
}

void Connection::ensureUsable()
{
    if (m_transactionLost)
        throw DbError(DbError::connectionLostText(), DbError::Kind::Connection);
    if (isOpen() && !isBroken())
        return;
    // Found dead between statements (the driver closed it, or a result was abandoned after the
    // server ended the session): an open transaction died with it, and a new session must not
    // carry on its work in autocommit.
    if (m_inTransaction) {
        m_transactionLost = true;
        close();
        throw DbError(DbError::connectionLostText(), DbError::Kind::Connection);
    }
    if (!isOpen() && !m_everOpened)
        throw DbError(QStringLiteral("Não há conexão com o banco de dados."), DbError::Kind::Connection);
    // A session found dead here was lost without anyone being told; one closed by a failed
    // statement was reported to the operator already.
    if (isOpen())
        qCWarning(lcData) << "database session found dead; opening a new one";
    else
        qCInfo(lcData) << "opening a new database session after the lost one";
    close();
    reopen();
}

void Connection::reopen()
{
    try {
        openSession(false);
    } catch (const DbError& error) {
        if (error.sqlState() == QLatin1String(kReadOnlyState))
            throw;
        // The operator reads that the connection was lost; the server's own reason goes to the log.
        qCWarning(lcData).noquote() << "new database session failed:" << error.message();
        // A server that is shutting down or refusing sessions answers in its own (English) words.
        throw DbError(DbError::connectionLostText(), DbError::Kind::Connection, error.sqlState());
    }
}

QString Connection::readOnlyServerText(const QString& address)
{
    return QStringLiteral("O servidor de banco de dados %1 é somente leitura (servidor em espera): a estação "
                          "grava apenas no servidor principal. Confira SERVER NAME.")
        .arg(address);
}

QString Connection::serverAddress() const
{
    PGconn* conn = pgConnection();
    return conn ? addressOf(conn) : QString();
}

bool Connection::serverIsReadOnly() const
{
    PGconn* conn = pgConnection();
    return conn && isReadOnly(conn);
}

// The first server of the settings that takes a session at all, when it refuses writes. Only
// asked after libpq found no server taking writes; the password goes to libpq alone.
QString Connection::standbyReached() const
{
    std::vector<std::pair<QByteArray, QByteArray>> params;
    if (isConnectionString(m_database)) {
        for (const auto& [key, value] : parseConnInfo(m_database)) {
            if (key != QLatin1String("user") && key != QLatin1String("password") &&
                key != QLatin1String("target_session_attrs"))
                params.emplace_back(key.toUtf8(), value.toUtf8());
        }
    } else {
        params.emplace_back("dbname", m_database.trimmed().toUtf8());
    }
    const bool timeoutGiven = std::any_of(params.cbegin(), params.cend(),
                                          [](const auto& p) { return p.first == "connect_timeout"; });
    if (!timeoutGiven)
        params.emplace_back("connect_timeout", "10");
    params.emplace_back("target_session_attrs", "any");
    params.emplace_back("user", m_userName.toUtf8());
    params.emplace_back("password", m_password.toUtf8());
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto& [key, value] : params) {
        keys.push_back(key.constData());
        values.push_back(value.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* probe = PQconnectdbParams(keys.data(), values.data(), 0);
    QString address;
    if (probe && PQstatus(probe) == CONNECTION_OK && isReadOnly(probe))
        address = addressOf(probe);
    PQfinish(probe);
    return address;
}

void Connection::beginTransaction()
{
    m_transactionLost = false;
    ensureUsable();
    countStatement();
    if (!m_db.transaction())
        throw errorFrom(m_db.lastError());
    m_inTransaction = true;
}

void Connection::beginTransaction(const QString& localSetting)
{
    m_transactionLost = false;
    ensureUsable();
    m_inTransaction = true;
    try {
        Query(*this, QStringLiteral("BEGIN;\n") + localSetting).exec();
    } catch (...) {
        rollback();
        throw;
    }
}

void Connection::commit()
{
    if (m_transactionLost)
        throw DbError(DbError::connectionLostText(), DbError::Kind::Connection);
    if (!m_inTransaction)
        return;
    countStatement();
    m_inTransaction = false;
    if (!m_db.commit())
        throw errorFrom(m_db.lastError());
}

void Connection::rollback()
{
    m_transactionLost = false;
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (isBroken())
        return;
    countStatement();
    m_db.rollback();
}

DbError Connection::errorFrom(const QSqlError& error)
{
    return errorWith(DbError::cleanText(error), error.nativeErrorCode(),
                     error.type() == QSqlError::ConnectionError);
}

DbError Connection::errorFromResult(const PGresult* result)
{
    QString text;
    QString state;
    if (result) {
        text = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
        state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
    }
    if (text.isEmpty()) {
        PGconn* conn = pgConnection();
        text = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QString();
    }
    return errorWith(text, state, result == nullptr);
}

DbError Connection::errorWith(QString text, const QString& state, bool connectionError)
{
    // Class 08 is a connection failure; 57P01-57P03 mean the server is ending the session.
    const bool lost = isBroken() || !isOpen() || connectionError || state.startsWith(QLatin1String("08")) ||
                      state == QLatin1String("57P01") || state == QLatin1String("57P02") ||
                      state == QLatin1String("57P03");
    if (lost) {
        // The transaction died with the session; the next use opens a new one, once the caller
        // has rolled back.
        if (m_inTransaction)
            m_transactionLost = true;
        m_inTransaction = false;
        close();
        return DbError(DbError::connectionLostText(), DbError::Kind::Connection, state);
    }
    if (text.isEmpty())
        text = QStringLiteral("Erro no banco de dados.");
    return DbError(text, DbError::Kind::Statement, state);
}
