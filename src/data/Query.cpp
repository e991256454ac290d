#include "data/Query.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/SqlText.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace {
// Dates and times go as text so that the session's time zone never shifts them.
QVariant toDriverValue(const QVariant& value)
{
    if (value.isNull())
        return value;
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return QVariant(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    case QMetaType::QDate:
        return QVariant(value.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::Bool:
        return QVariant(value.toBool() ? 1 : 0);
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
        return QVariant(value.toLongLong());
    case QMetaType::Float:
        return QVariant(value.toDouble());
    default:
        return value;
    }
}
QString literal(QSqlDriver* driver, const QVariant& value)
{
    const QVariant driverValue = toDriverValue(value);
    if (driverValue.isNull() || !driverValue.isValid())
        return QStringLiteral("NULL");
    QSqlField field(QString(), driverValue.metaType());
    field.setValue(driverValue);
    return driver->formatValue(field);
}
} // namespace

Query::Query(Connection& connection, const QString& sql) : m_connection(connection), m_sql(sql) {}

Query::~Query() = default;

void Query::setSql(const QString& sql)
{
    m_sql = sql;
    m_fields.clear();
    m_query = QSqlQuery();
}

void Query::bind(const QString& name, const QVariant& value)
{
    QString key = name.toUpper();
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    m_params.insert(key, value);
}

void Query::exec()
{
    m_connection.ensureUsable();
    m_fields.clear();
    m_query = QSqlQuery(m_connection.sqlDatabase());
    m_query.setForwardOnly(true);
    m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // Values are written into the text as literals escaped by the driver (libpq's own escaping):
    // one round trip, no server-side statement left behind in an aborted transaction.
    const SqlText text(m_sql);
    QString sql;
    if (text.parameterNames().isEmpty()) {
        sql = m_sql;
    } else {
        const QStringList& pieces = text.pieces();
        QSqlDriver* driver = m_connection.sqlDatabase().driver();
        sql.reserve(m_sql.size() + 16 * text.parameterNames().size());
        sql += pieces.first();
        for (int i = 0; i < text.parameterNames().size(); ++i) {
            const QString& name = text.parameterNames().at(i);
            const auto it = m_params.constFind(name);
            if (it == m_params.cend())
                throw DbError(QStringLiteral("Parâmetro sem valor: %1").arg(name));
            sql += literal(driver, it.value());
            sql += pieces.at(i + 1);
        }
    }
    m_connection.countStatement();
    if (!m_query.exec(sql)) {
        const QSqlError error = m_query.lastError();
        m_query = QSqlQuery();
        throw m_connection.errorFrom(error);
    }
    if (m_query.isSelect()) {
        const QSqlRecord record = m_query.record();
        m_fields.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            m_fields << FieldInfo::fromSqlField(record.field(i));
    }
}

bool Query::next()
{
    if (!m_query.isActive() || !m_query.isSelect())
        return false;
    if (m_query.next())
        return true;
    // Rows stream one by one: a session that dies after the first row ends the fetch with an
    // error, which is never the end of the result.
    const QSqlError error = m_query.lastError();
    if (!error.isValid())
        return false;
    m_query = QSqlQuery();
    throw m_connection.errorFrom(error);
}

int Query::fieldIndex(const QString& name) const
{
    const QString upper = name.toUpper();
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).name == upper)
            return i;
    }
    return -1;
}

QVariant Query::value(int column) const
{
    if (column < 0 || column >= m_fields.size())
        throw AppError(QStringLiteral("Coluna %1 não existe no resultado.").arg(column + 1));
    return m_fields.at(column).convert(m_query.value(column));
}

QVariant Query::value(const QString& name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw AppError(QStringLiteral("Coluna %1 não existe no resultado.").arg(name.toUpper()));
    return value(index);
}

QVariant Query::scalar()
{
    exec();
    if (!next() || m_fields.isEmpty())
        return {};
    return value(0);
}
