#pragma once

#include "data/FieldInfo.h"

#include <QList>
#include <QString>
#include <QVariant>

class Connection;
struct pg_result;

// A short-lived statement on a connection: named ":NAME" parameters (matched without regard to
// case), result columns named in upper case and typed by FieldInfo. Failures throw DbError.
// The statement is prepared once per session (the connection keeps it) and runs with its values
// as parameters, never as text of the statement; the whole result arrives with exec(), so a
// session that dies while rows stream fails the exec, never a later fetch.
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
    bool isActive() const { return m_result != nullptr; }
    int rowsAffected() const { return m_rowsAffected; }

    const QList<FieldInfo>& fields() const { return m_fields; }
    int fieldIndex(const QString& name) const;
    QVariant value(int column) const;
    QVariant value(const QString& name) const; // throws AppError for an unknown column

    // Convenience: exec and return the first column of the first row, null when there is none.
    QVariant scalar();

private:
    void clearResult();

    Connection& m_connection;
    QString m_sql;
    QVariantMap m_params; // upper-case names
    pg_result* m_result = nullptr;
    int m_rows = 0;
    int m_row = -1;
    int m_rowsAffected = -1;
    QList<FieldInfo> m_fields;
};
