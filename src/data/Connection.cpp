#include "data/Connection.h"

#include "data/DbError.h"
#include "platform/Log.h"

#include <QList>
#include <QPair>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <libpq-fe.h>

namespace {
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
    if (isConnectionString(m_database)) {
        for (const auto& [key, value] : parseConnInfo(m_database)) {
            given << key;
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
    if (!given.contains(QLatin1String("application_name")))
        options << QStringLiteral("application_name=ClassificacaoFinal");
    m_db.setConnectOptions(options.join(QLatin1Char(';')));
    m_db.setUserName(m_userName);
    m_db.setPassword(m_password);
}

void Connection::open()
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
        throw DbError(text.isEmpty() ? QStringLiteral("Não foi possível conectar ao banco de dados.") : text,
                      DbError::Kind::Connection);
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
        open();
    } catch (const DbError& error) {
        // The operator reads that the connection was lost; the server's own reason goes to the log.
        qCWarning(lcData).noquote() << "new database session failed:" << error.message();
        // A server that is shutting down or refusing sessions answers in its own (English) words.
        throw DbError(DbError::connectionLostText(), DbError::Kind::Connection, error.sqlState());
    }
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
