/*
 * Runs one SQL text with named parameters on the connection's libpq session and reads its result
 * row by row. exec() takes the order of the parameters and the prepared statement from the
 * connection's StatementCache, sends the values as text and keeps the PGresult, which this object
 * owns until the next exec(), setSql() or its destruction. next() must then move to a row before
 * value() turns a cell's text into a QVariant, with FieldInfo deciding the type. The cache and the
 * session are shared by the queries of the same connection; bound values and results are not.
 */
#include "data/Query.h"

#include "data/Connection.h"
#include "data/DbError.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <libpq-fe.h>
#include <limits>
#include <optional>
#include <vector>

namespace {
// A value as the text of a parameter; none for null. Dates and times go as text without a zone
// so that the session's time zone never shifts them.
std::optional<QByteArray> parameterText(const QVariant& value)
{
    // No text means SQL NULL: exec() leaves the value's pointer null, which is how libpq is told.
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
    case QMetaType::Bool:
        return QByteArray(value.toBool() ? "1" : "0");
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QByteArray::number(value.toLongLong());
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QByteArray::number(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        // The shortest text that reads back as the same double: 0.1 goes as "0.1", not with a tail
        // of seventeen digits.
        return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default: {
        const QByteArray text = value.toString().toUtf8();
        // A parameter's text ends at a NUL: refuse it rather than send a shortened value.
        if (text.contains('\0'))
            throw DbError(QStringLiteral("Texto com caractere nulo não pode ser gravado nem pesquisado."));
        return text;
    }
    }
}

// The type a parameter is declared with: numbers, dates and times keep their kind (in
// "CASE :N WHEN 0" an untyped parameter would be read as text); text is left to the server.
unsigned int parameterType(const QVariant& value)
{
    // Type 0 lets the server infer the type from the place where the parameter stands.
    if (value.isNull() || !value.isValid())
        return 0;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return 23; // int4: flags are 0/1 numbers in the plant
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong: {
        // As a literal in its place would be typed.
        const qlonglong n = value.toLongLong();
        // 2147483647 is declared int4 (23) and 2147483648 int8 (20).
        return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max() ? 23 : 20;
    }
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return 1700; // numeric, as a literal with a fraction is
    case QMetaType::QDate:
        return 1082;
    case QMetaType::QDateTime:
        return 1114;
    case QMetaType::QTime:
        return 1083;
    default:
        return 0;
    }
}

// Digits past the third are cut, not rounded, and a zone after them is kept: in
// "12:30:45.123456+00" the dot is at 8 and the digits end at 15, so 3 characters go from position
// 12, leaving "12:30:45.123+00".
QString withoutLongFraction(QString text)
{
    // Qt reads milliseconds; the server may send microseconds.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return text;
    qsizetype end = dot + 1;
    while (end < text.size() && text.at(end).isDigit())
        ++end;
    if (end - dot - 1 > 3)
        text.remove(dot + 4, end - dot - 4);
    return text;
}

// The cell's text as the value the Qt driver would have given.
QVariant cellValue(const FieldInfo& field, unsigned int oid, const char* data, int length)
{
    switch (field.type) {
    case FieldType::Bool:
        // Results are asked for in text format, where a boolean is "t" or "f".
        return QVariant(data[0] == 't');
    case FieldType::Date:
        return QVariant(QDate::fromString(QString::fromLatin1(data, length), Qt::ISODate));
    case FieldType::DateTime: {
        QString text = withoutLongFraction(QString::fromLatin1(data, length));
        text.replace(QLatin1Char(' '), QLatin1Char('T'));
        if (oid == 1184) {
            // "+HH" as the server writes it; Qt wants "+HH:MM".
            const qsizetype sign =
                qMax(text.lastIndexOf(QLatin1Char('+')), text.lastIndexOf(QLatin1Char('-')));
            // The date's own dashes are at positions 4 and 7, so only a sign past 10 belongs to a
            // zone. In "2024-05-06T12:30:45+00" the sign is at 19 of 22 characters, which leaves 3
            // and gets ":00"; "+05:30" is already complete.
            if (sign > 10 && text.size() - sign == 3)
                text += QStringLiteral(":00");
            return QVariant(QDateTime::fromString(text, Qt::ISODateWithMs).toLocalTime());
        }
        // Without a zone the text is taken as local time, so the clock reading stays as stored.
        return QVariant(QDateTime::fromString(text, Qt::ISODateWithMs));
    }
    case FieldType::Time:
        return QVariant(QTime::fromString(withoutLongFraction(QString::fromLatin1(data, length)).left(12),
                                          Qt::ISODateWithMs));
    case FieldType::Bytes: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(data), &size);
        // Copies the bytes, because libpq's buffer is freed on the next line.
        const QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return QVariant(out);
    }
    default:
        // Numbers stay text here too, so FieldInfo::convert sees all their digits before it picks
        // an integer, a double or the text itself.
        return QVariant(QString::fromUtf8(data, length));
    }
}

// Gives a type to the nulls that FieldInfo::convert passes through unchanged. For the other types
// an empty QVariant is enough, since convert() builds their typed null itself. A type added to one
// switch has to be considered in the other.
QVariant typedNull(const FieldInfo& field)
{
    switch (field.type) {
    case FieldType::Bool:
        return QVariant(QMetaType::fromType<bool>());
    case FieldType::Time:
        return QVariant(QMetaType::fromType<QTime>());
    case FieldType::Bytes:
        return QVariant(QMetaType::fromType<QByteArray>());
    case FieldType::Other:
        return QVariant(QMetaType::fromType<QString>());
    default:
        return {};
    }
}
} // namespace

Query::Query(Connection& connection, const QString& sql) : m_connection(connection), m_sql(sql) {}

Query::~Query()
{
    clearResult();
}

// Returns to the state before a run: row -1 stands before the first row, so next() moves to row 0.
// It can be called repeatedly, since the pointer is reset once freed.
void Query::clearResult()
{
    if (m_result)
        PQclear(m_result);
    m_result = nullptr;
    m_rows = 0;
    m_row = -1;
    m_rowsAffected = -1;
}

// The bound values stay, so a new text can use them without binding again.
void Query::setSql(const QString& sql)
{
    m_sql = sql;
    m_fields.clear();
    clearResult();
}

// ":empresa" and "empresa" both end as "EMPRESA"; exec() looks the names up in that form.
void Query::bind(const QString& name, const QVariant& value)
{
    QString key = name.toUpper();
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    m_params.insert(key, value);
}

void Query::exec()
{
    // Must come before the handle and the cache are read: a reconnect replaces the session, and
    // prepared statements live only in the session that made them.
    m_connection.ensureUsable();
    m_fields.clear();
    clearResult();
    PGconn* conn = m_connection.pgConnection();
    if (!conn)
        throw m_connection.errorFromResult(nullptr);

    StatementCache& cache = m_connection.statements();
    // Statements pushed out of the cache are dropped while the session is idle (DEALLOCATE is
    // refused inside a failed transaction).
    if (PQtransactionStatus(conn) == PQTRANS_IDLE) {
        // While a transaction is open this is skipped, and the evicted names are not taken from
        // the cache until a later exec() finds the session idle.
        for (const QByteArray& name : cache.takeEvicted())
            PQclear(PQexec(conn, QByteArray("DEALLOCATE " + name).constData()));
    }
    // Parameters by name; the statement tells the order of their occurrences.
    const StatementCache::Statement& parsed = cache.statement(m_sql);
    const int count = int(parsed.parameterNames.size());
    // texts owns the bytes and values only points into them, so texts gets its full size now and
    // must live until the statement has been sent.
    std::vector<QByteArray> texts(static_cast<size_t>(count));
    std::vector<const char*> values(static_cast<size_t>(count), nullptr);
    std::vector<unsigned int> types(static_cast<size_t>(count), 0);
    QByteArray signature;
    bool typed = false;
    for (int i = 0; i < count; ++i) {
        const QString& name = parsed.parameterNames.at(i);
        const auto it = m_params.constFind(name);
        // A parameter never bound is an error, raised before the statement is sent; one bound to a
        // null value is valid and goes as NULL.
        if (it == m_params.cend())
            throw DbError(QStringLiteral("Parâmetro sem valor: %1").arg(name));
        types[size_t(i)] = parameterType(it.value());
        typed = typed || types[size_t(i)] != 0;
        // A prepared statement's parameter types are fixed, so the types are part of the cache
        // key: the same SQL with 5 gives "23," and with 5000000000 gives "20,", two separate
        // statements.
        signature += QByteArray::number(types[size_t(i)]) + ',';
        if (const std::optional<QByteArray> text = parameterText(it.value())) {
            texts[size_t(i)] = *text;
            values[size_t(i)] = texts[size_t(i)].constData();
        }
    }
    // With types this may be another entry than parsed, so only statement is used from here on.
    StatementCache::Statement& statement = typed ? cache.statement(m_sql, signature) : cache.statement(m_sql);

    // A result left behind by another user of the session (the search dialog's driver) would
    // make libpq refuse the next command.
    while (PGresult* pending = PQgetResult(conn))
        PQclear(pending);

    m_connection.countStatement();
    PGresult* result = nullptr;
    // PQexec also accepts several commands in one text, which PQexecParams does not, so texts
    // without parameters take the first.
    if (!statement.preparable) {
        result = count == 0 ? PQexec(conn, statement.text.constData())
                            : PQexecParams(conn, statement.text.constData(), count, types.data(),
                                           values.data(), nullptr, nullptr, 0);
    } else {
        if (!statement.prepared) {
            PGresult* prepared =
                PQprepare(conn, statement.name.constData(), statement.text.constData(), count, types.data());
            if (PQresultStatus(prepared) != PGRES_COMMAND_OK) {
                // The error is built before PQclear because it reads from the result.
                const DbError error = m_connection.errorFromResult(prepared);
                PQclear(prepared);
                throw error;
            }
            PQclear(prepared);
            // Marked only after success, so a failed prepare is tried again at the next exec().
            statement.prepared = true;
        }
        result = PQexecPrepared(conn, statement.name.constData(), count, values.data(), nullptr, nullptr, 0);
    }
    // libpq returns no result at all when, for example, the connection fails; that counts as a
    // fatal error.
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const DbError error = m_connection.errorFromResult(result);
        if (result)
            PQclear(result);
        throw error;
    }
    m_result = result;
    const QByteArray affected(PQcmdTuples(result));
    // Commands that report no count, such as SET, give an empty text and so 0; for a SELECT this
    // is the number of rows returned.
    m_rowsAffected = affected.isEmpty() ? 0 : affected.toInt();
    if (status == PGRES_TUPLES_OK) {
        m_rows = PQntuples(result);
        const int columns = PQnfields(result);
        m_fields.reserve(columns);
        for (int i = 0; i < columns; ++i)
            m_fields << FieldInfo::fromPostgres(QString::fromUtf8(PQfname(result, i)), PQftype(result, i),
                                                PQfmod(result, i));
    }
}

// With two rows the position goes -1, 0, 1 and then 2, where it stays however often next() is
// called. Being past the end makes value() return nulls instead of the last row again.
bool Query::next()
{
    if (!m_result || PQresultStatus(m_result) != PGRES_TUPLES_OK || m_row + 1 >= m_rows) {
        m_row = m_rows;
        return false;
    }
    ++m_row;
    return true;
}

// When two columns share a name the first one is found; the others can be read only by position.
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
    // Columns count from 0, but the message counts from 1 for the reader.
    if (column < 0 || column >= m_fields.size())
        throw AppError(QStringLiteral("Coluna %1 não existe no resultado.").arg(column + 1));
    const FieldInfo& field = m_fields.at(column);
    // Without a current row, before next() or after the end, a column that exists reads as null
    // rather than failing.
    if (!m_result || m_row < 0 || m_row >= m_rows)
        return field.convert(QVariant());
    if (PQgetisnull(m_result, m_row, column))
        return field.convert(typedNull(field));
    return field.convert(cellValue(field, PQftype(m_result, column), PQgetvalue(m_result, m_row, column),
                                   PQgetlength(m_result, m_row, column)));
}

QVariant Query::value(const QString& name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw AppError(QStringLiteral("Coluna %1 não existe no resultado.").arg(name.toUpper()));
    return value(index);
}

// Runs the statement again at each call and reads only the first row. No row gives an invalid
// QVariant, while a NULL cell gives a null one; isNull() is true for both.
QVariant Query::scalar()
{
    exec();
    if (!next() || m_fields.isEmpty())
        return {};
    return value(0);
}
