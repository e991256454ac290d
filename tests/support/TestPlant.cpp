/*
 * Creates a database and a login role for one test executable and removes both in the destructor.
 * Two kinds of session reach the database: the administrator's in m_admin, which exec(), scalar()
 * and the table copies use, and the operator's, which openLibrary() opens for the code under test.
 * keepTables() stores its copies in the same database and restoreTables() writes them back, so
 * only tables kept earlier are restored.
 */
#include "support/TestPlant.h"

#include "data/DbError.h"
#include "data/Global_Library.h"
#include "data/Query.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTest>
#include <stdexcept>

namespace {
QString env(const char* name, const char* fallback = "")
{
    // A variable that is set but empty counts as unset, so both cases get the fallback.
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

QString connInfo(const QString& database)
{
    QString info = QStringLiteral("dbname=") + database;
    if (!env("PGHOST").isEmpty())
        info += QStringLiteral(" host=") + env("PGHOST");
    if (!env("PGPORT").isEmpty())
        info += QStringLiteral(" port=") + env("PGPORT");
    return info;
}
} // namespace

std::unique_ptr<Connection> TestPlant::adminConnection(const QString& name, const QString& database)
{
    auto connection = std::make_unique<Connection>(name);
    connection->setDatabase(connInfo(database));
    connection->setUserName(env("PGUSER", "postgres"));
    connection->setPassword(env("PGPASSWORD"));
    connection->open();
    return connection;
}

QString TestPlant::randomPassword(int length)
{
    // There are no quotes or spaces here, so a password fits into the SQL literal and the settings
    // text unescaped. The sizeof less 1 below leaves out the terminating zero.
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyz23456789";
    QString out;
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))]);
    return out;
}

TestPlant::TestPlant()
{
    // Process 4321 with random number 77 gives the suffix 4321_77 and the role op_4321_77. Hyphens
    // are taken out of the application name because an unquoted SQL name cannot hold them.
    const QString suffix = QStringLiteral("%1_%2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(QRandomGenerator::global()->bounded(100000));
    m_database = QStringLiteral("t_") +
                 QCoreApplication::applicationName().toLower().remove(QLatin1Char('-')) + QLatin1Char('_') +
                 suffix;
    m_operator = QStringLiteral("op_") + suffix;
    m_operatorPassword = randomPassword();
    {
        auto server = adminConnection(QStringLiteral("testplant_server"), QStringLiteral("postgres"));
        Query(*server, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2")
                           .arg(m_database, env("KOLMA_TEMPLATE_DB", "plant_template")))
            .exec();
        Query(*server, QStringLiteral("CREATE ROLE %1 LOGIN NOINHERIT PASSWORD '%2' IN ROLE kolma_user")
                           .arg(m_operator, m_operatorPassword))
            .exec();
    }
    m_admin = adminConnection(QStringLiteral("testplant_admin"), m_database);
    // A copy does not inherit the template's per-database settings (search_path).
    Query(*m_admin, QStringLiteral("SELECT kolma.configurar_banco()")).exec();
    // Per-database settings take effect when a session starts, so the one that configured the
    // database is reopened to get them.
    m_admin->close();
    m_admin->open();
}

TestPlant::~TestPlant()
{
    m_admin.reset();
    try {
        auto server = adminConnection(QStringLiteral("testplant_server"), QStringLiteral("postgres"));
        // FORCE ends sessions still open on the database, which would otherwise make the drop
        // fail. The roles follow, since a role with privileges in an existing database cannot be
        // dropped.
        Query(*server, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database)).exec();
        // A named list: a range-for over "QStringList(...) << x" reads a destroyed temporary.
        const QStringList roles = QStringList(m_extraRoles) << m_operator;
        for (const QString& role : roles)
            Query(*server, QStringLiteral("DROP ROLE IF EXISTS %1").arg(role)).exec();
    } catch (const DbError& error) {
        // An exception must not leave a destructor, so a failed cleanup is only reported.
        qInfo("test plant cleanup: %s", error.what());
    }
}

QString TestPlant::serverName() const
{
    return connInfo(m_database);
}

QString TestPlant::settingsText(const QString& company) const
{
    return QStringLiteral("SERVER NAME=%1\r\nUSER NAME=%2\r\nPASSWORD=%3\r\nDEFAULT COMPANY=%4\r\n")
        .arg(serverName(), m_operator, m_operatorPassword, company);
}

std::unique_ptr<TGlobal_Library> TestPlant::openLibrary(const QString& company) const
{
    auto library = std::make_unique<TGlobal_Library>();
    Global_Library = library.get();
    Connection& session = library->DBXConnection;
    session.setDatabase(serverName());
    session.setUserName(m_operator);
    session.setPassword(m_operatorPassword);
    session.setParam(QStringLiteral("DEFAULT COMPANY"), company);
    session.open();
    return library;
}

void TestPlant::exec(const QString& sql, const QVariantMap& params)
{
    Query query(*m_admin, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.bind(it.key(), it.value());
    query.exec();
}

QVariant TestPlant::scalar(const QString& sql, const QVariantMap& params)
{
    Query query(*m_admin, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.bind(it.key(), it.value());
    return query.scalar();
}

namespace {
QString keptCopy(const QString& table)
{
    return QStringLiteral("public.copia_") + QString(table).replace(QLatin1Char('.'), QLatin1Char('_'));
}
} // namespace

void TestPlant::keepTables(const QStringList& tables)
{
    // The copy of kolma_pec.parametros is public.copia_kolma_pec_parametros. Keeping the same
    // table twice fails, because its copy already exists.
    for (const QString& table : tables)
        exec(QStringLiteral("CREATE TABLE %1 AS TABLE %2").arg(keptCopy(table), table));
    m_keptTables << tables;
}

void TestPlant::restoreTables()
{
    // The replica role switches off ordinary triggers and foreign key checks, so the tables can be
    // emptied and refilled in any order. Sequences are not set back.
    exec(QStringLiteral("SET session_replication_role = replica"));
    for (const QString& table : std::as_const(m_keptTables)) {
        exec(QStringLiteral("DELETE FROM %1").arg(table));
        exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(table, keptCopy(table)));
    }
    exec(QStringLiteral("SET session_replication_role = DEFAULT"));
}

void TestPlant::createOperator(const QString& name, const QString& password)
{
    // CREATE ROLE takes no bound parameters, so the name and password go into the text as they
    // are.
    Query(
        *m_admin,
        QStringLiteral("CREATE ROLE %1 LOGIN NOINHERIT PASSWORD '%2' IN ROLE kolma_user").arg(name, password))
        .exec();
    m_extraRoles << name;
}
