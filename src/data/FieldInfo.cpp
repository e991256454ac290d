/*
 * Describes result columns in the application's own types and converts their values to match. A
 * column enters as a QSqlField or as libpq's type identifier and modifier; both ways go through
 * numberType first, so numbers are mapped alike, and other types fall to a switch of their own.
 * The FieldInfo that results is then passed the column's raw values through convert(), which
 * relies on the type chosen here and keeps no state between calls.
 */
#include "data/FieldInfo.h"

#include <QDate>
#include <QDateTime>

namespace {
// PostgreSQL type identifiers of the columns whose reading depends on more than the metatype.
constexpr int kNumericOid = 1700;
constexpr int kInt2Oid = 21;
constexpr int kInt4Oid = 23;
constexpr int kInt8Oid = 20;

// A whole number as a 64-bit integer when it fits, else its exact decimal text: never a rounded
// double, never 0.
QVariant wholeNumber(const QString& text)
{
    // toLongLong refuses what it cannot hold: "9223372036854775807" becomes an integer,
    // "9223372036854775808" stays text with all its digits.
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (ok)
        return QVariant(value);
    return QVariant(text);
}

bool isWholeNumberText(const QString& text)
{
    // Skips one leading sign; an empty text or a lone sign has no digits and is not a number.
    qsizetype i = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (i >= text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (!text.at(i).isDigit())
            return false;
    }
    return true;
}

// Each limit is the largest count of digits that fits whatever the digits are: 99 fits 8 bits but
// 999 does not, 9999 fits 16 bits but 99999 does not. Beyond 18 digits a value may overflow Int64,
// which wholeNumber handles by keeping the text.
FieldType integerTypeFor(int precision)
{
    if (precision <= 2)
        return FieldType::Int8;
    if (precision <= 4)
        return FieldType::Int16;
    if (precision <= 8)
        return FieldType::Int32;
    return FieldType::Int64;
}

// Numbers and whole numbers, typed the same whether the column came through Qt or libpq. False for
// any other type.
bool numberType(unsigned int oid, int precision, int scale, FieldInfo& info)
{
    switch (oid) {
    case kNumericOid:
        // A precision that is zero or negative means the column was declared without one, and its
        // scale is then ignored too. So numeric(4,0) becomes Int16, numeric(4,2) Float and plain
        // numeric Number, whose values are judged one at a time in convert().
        info.precision = precision > 0 ? precision : -1;
        info.scale = precision > 0 && scale >= 0 ? scale : -1;
        if (info.precision <= 0)
            info.type = FieldType::Number;
        else if (info.scale == 0)
            info.type = integerTypeFor(info.precision);
        else
            info.type = FieldType::Float;
        return true;
    case kInt2Oid:
        info.type = FieldType::Int16;
        info.precision = 4;
        info.scale = 0;
        return true;
    case kInt4Oid:
        // The type is set directly and not derived from the precision: integerTypeFor(9) would
        // answer Int64.
        info.type = FieldType::Int32;
        info.precision = 9;
        info.scale = 0;
        return true;
    case kInt8Oid:
        info.type = FieldType::Int64;
        info.precision = 18;
        info.scale = 0;
        return true;
    default:
        return false;
    }
}
} // namespace

FieldInfo FieldInfo::fromSqlField(const QSqlField& field)
{
    FieldInfo info;
    info.name = field.name().toUpper();
    // Qt's names differ from the database's: a QSqlField's length is the total of digits and its
    // precision is the count of decimals. When numberType returns false it has left info
    // untouched, so the switch below starts from the defaults.
    if (numberType(unsigned(field.typeID()), int(field.length()), field.precision(), info))
        return info;
    switch (field.metaType().id()) {
    case QMetaType::Float:
    case QMetaType::Double:
        info.type = FieldType::Float;
        break;
    case QMetaType::QString:
        info.type = FieldType::String;
        if (field.length() > 0)
            info.precision = int(field.length());
        break;
    case QMetaType::QDate:
        info.type = FieldType::Date;
        break;
    case QMetaType::QDateTime:
        info.type = FieldType::DateTime;
        break;
    case QMetaType::QTime:
        info.type = FieldType::Time;
        break;
    case QMetaType::Bool:
        info.type = FieldType::Bool;
        break;
    case QMetaType::QByteArray:
        info.type = FieldType::Bytes;
        break;
    case QMetaType::Int:
    case QMetaType::Short:
        info.type = FieldType::Int32;
        break;
    case QMetaType::LongLong:
        info.type = FieldType::Int64;
        break;
    default:
        info.type = FieldType::Other;
        break;
    }
    return info;
}

FieldInfo FieldInfo::fromPostgres(const QString& name, unsigned int oid, int typmod)
{
    FieldInfo info;
    info.name = name.toUpper();
    // numeric's type modifier holds precision and scale, offset by the header size.
    const bool comModificador = oid == unsigned(kNumericOid) && typmod >= 4;
    // For numeric(10,2) the modifier is (10 << 16 | 2) + 4 = 655366; taking 4 away and splitting
    // gives back 10 and 2. Without a modifier (-1) both go in as -1 and the column becomes Number.
    if (numberType(oid, comModificador ? ((typmod - 4) >> 16) & 0xffff : -1,
                   comModificador ? (typmod - 4) & 0xffff : -1, info))
        return info;
    switch (oid) {
    case 700: // float4
    case 701: // float8
    case 790: // money
        info.type = FieldType::Float;
        return info;
    case 16:
        info.type = FieldType::Bool;
        return info;
    case 1082:
        info.type = FieldType::Date;
        return info;
    case 1114: // timestamp
    case 1184: // timestamptz
        info.type = FieldType::DateTime;
        return info;
    case 1083: // time
    case 1266: // timetz
        info.type = FieldType::Time;
        return info;
    case 17:
        info.type = FieldType::Bytes;
        return info;
    case 1043: // varchar
    case 1042: // char(n)
        info.type = FieldType::String;
        // The modifier counts the same 4 extra: varchar(20) arrives as 24. Without a declared
        // length it is -1 and the precision stays unknown.
        if (typmod >= 4)
            info.precision = typmod - 4;
        return info;
    case 25:  // text
    case 18:  // "char"
    case 19:  // name
    case 705: // unknown
        info.type = FieldType::String;
        return info;
    default:
        info.type = FieldType::Other;
        return info;
    }
}

// Numbers are parsed from the value's text, so it does not matter whether the driver gave a string
// or a number. A null comes back as a null of the mapped type, except in the default branch, which
// returns raw as it is; the caller must give those nulls their type.
QVariant FieldInfo::convert(const QVariant& raw) const
{
    switch (type) {
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
        if (raw.isNull())
            return QVariant(QMetaType::fromType<int>());
        return QVariant(raw.toString().toInt());
    case FieldType::Int64:
        if (raw.isNull())
            return QVariant(QMetaType::fromType<qlonglong>());
        return wholeNumber(raw.toString());
    case FieldType::Float:
        if (raw.isNull())
            return QVariant(QMetaType::fromType<double>());
        return QVariant(raw.toString().toDouble());
    case FieldType::Number: {
        if (raw.isNull())
            return QVariant(QMetaType::fromType<double>());
        const QString text = raw.toString();
        // The choice is made per value, so one column can give both kinds: "42" reads as a 64-bit
        // integer, "42.5" as a double.
        if (isWholeNumberText(text))
            return wholeNumber(text);
        return QVariant(text.toDouble());
    }
    case FieldType::DateTime:
        if (raw.isNull())
            return QVariant(QMetaType::fromType<QDateTime>());
        return raw;
    case FieldType::Date:
        if (raw.isNull())
            return QVariant(QMetaType::fromType<QDate>());
        return raw;
    case FieldType::String:
        if (raw.isNull())
            return QVariant(QMetaType::fromType<QString>());
        return raw;
    default:
        return raw;
    }
}
