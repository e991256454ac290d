#include "data/Query.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/SqlText.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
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
    default:
        return value;
    }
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
    const SqlText text(m_sql);
    bool ok = false;
    m_connection.countStatement();
    if (text.parameterNames().isEmpty()) {
        ok = m_query.exec(m_sql);
    } else {
        ok = m_query.prepare(text.positional());
        if (ok) {
            for (const QString& name : text.parameterNames()) {
                const auto it = m_params.constFind(name);
                if (it == m_params.cend())
                    throw DbError(QStringLiteral("Parâmetro sem valor: %1").arg(name));
                m_query.addBindValue(toDriverValue(it.value()));
            }
            ok = m_query.exec();
        }
    }
    if (!ok) {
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
    return m_query.isActive() && m_query.isSelect() && m_query.next();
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
