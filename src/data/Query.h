#pragma once

#include "data/FieldInfo.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

class Connection;

// A short-lived statement on a connection: named ":NAME" parameters (matched without regard to
// case), result columns named in upper case and typed by FieldInfo. Failures throw DbError.
class Query {
public:
    explicit Query(Connection& connection, const QString& sql = {});
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }
    void bind(const QString& name, const QVariant& value);
    // Runs the statement; a SELECT is positioned before its first row.
    void exec();
    bool next();
    bool isActive() const { return m_query.isActive(); }
    int rowsAffected() const { return m_query.numRowsAffected(); }

    const QList<FieldInfo>& fields() const { return m_fields; }
    int fieldIndex(const QString& name) const;
    QVariant value(int column) const;
    QVariant value(const QString& name) const; // throws AppError for an unknown column

    // Convenience: exec and return the first column of the first row, null when there is none.
    QVariant scalar();

private:
    Connection& m_connection;
    QString m_sql;
    QVariantMap m_params; // upper-case names
    QSqlQuery m_query;
    QList<FieldInfo> m_fields;
};
