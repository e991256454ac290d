#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The statements of one database session, each prepared (parsed and planned) once and run again
// with new values. Keyed by the program's statement text; a new session starts an empty cache.
// The prepared text keeps the program's own, with "$1", "$2"... in place of each ":NAME", so a
// statement stays recognisable in the server's views.
class StatementCache {
public:
    struct Statement {
        QByteArray name;            // the session's name of the prepared statement
        QByteArray text;            // "$n" for each parameter occurrence
        QStringList parameterNames; // upper case, one per occurrence
        bool preparable = true;     // false: a utility statement or several commands, run as they are
        bool prepared = false;
        quint64 lastUse = 0;
    };

    explicit StatementCache(int limit = 400) : m_limit(limit) {}

    // The entry for this text and these parameter types (a type given for a number keeps it a
    // number where the server would otherwise read text), parsed on first use, not yet prepared.
    Statement& statement(const QString& sql, const QByteArray& types = {});
    // Prepared names pushed out by newer statements, to deallocate when the session is idle.
    QList<QByteArray> takeEvicted();
    void clear();
    int size() const { return int(m_statements.size()); }

private:
    void evict();

    QHash<QString, Statement> m_statements; // key: text, then the types
    QList<QByteArray> m_evicted;
    quint64 m_clock = 0;
    quint64 m_nextName = 0;
    int m_limit;
};
