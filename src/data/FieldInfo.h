#pragma once

#include <QFlags>
#include <QSqlField>
#include <QString>
#include <QVariant>

// Update roles of a cached dataset's field: written on update, used to find the row, part of the key.
enum class ProviderFlag { InUpdate = 0x1, InWhere = 0x2, InKey = 0x4 };
Q_DECLARE_FLAGS(ProviderFlags, ProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProviderFlags)

// How a result column is read. Exact numbers follow the plant's mapping: scale 0 gives the
// smallest integer that holds the precision, a scale gives a double; an unconstrained number
// is an integer when its value has no fraction. A whole number beyond 64 bits reads as its exact
// decimal text.
enum class FieldType {
    Int8,
    Int16,
    Int32,
    Int64,
    Float,
    Number,
    String,
    Date,
    DateTime,
    Time,
    Bool,
    Bytes,
    Other
};

struct FieldInfo {
    QString name; // upper case, as the plant's code expects
    FieldType type = FieldType::Other;
    int precision = -1; // total digits of an exact number, -1 when unknown
    int scale = -1;     // digits after the decimal point, -1 when unknown
    bool required = false;
    ProviderFlags flags = ProviderFlag::InUpdate | ProviderFlag::InWhere;

    bool isInteger() const
    {
        return type == FieldType::Int8 || type == FieldType::Int16 || type == FieldType::Int32 ||
               type == FieldType::Int64;
    }
    bool isNumeric() const { return isInteger() || type == FieldType::Float || type == FieldType::Number; }

    static FieldInfo fromSqlField(const QSqlField& field);
    // From a PostgreSQL result column: its type's identifier and modifier.
    static FieldInfo fromPostgres(const QString& name, unsigned int oid, int typmod);
    // Converts a value as the driver delivered it into the mapped type.
    QVariant convert(const QVariant& raw) const;
};
