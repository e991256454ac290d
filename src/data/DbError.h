#pragma once

#include "data/AppError.h"

class QSqlError;

// A failure reported by the database or by the connection to it.
class DbError : public AppError {
public:
    enum class Kind { Statement, Connection };

    DbError(QString message, Kind kind = Kind::Statement, QString sqlState = {})
        : AppError(std::move(message)), m_kind(kind), m_sqlState(std::move(sqlState))
    {
    }

    Kind kind() const noexcept { return m_kind; }
    bool isConnectionLost() const noexcept { return m_kind == Kind::Connection; }
    const QString& sqlState() const noexcept { return m_sqlState; }
    // The server ended a wait for another session's lock: a lock time-out or a deadlock.
    bool isLockConflict() const noexcept
    {
        return m_sqlState == QLatin1String("55P03") || m_sqlState == QLatin1String("40P01");
    }

    // The server's own text without the driver's decorations ("ERROR:  ", trailing new line).
    static QString cleanText(const QSqlError& error);
    // What every lost session says, whatever libpq or the server wrote (often English).
    static QString connectionLostText();

private:
    Kind m_kind;
    QString m_sqlState;
};
