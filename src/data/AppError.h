#pragma once

#include <QString>
#include <exception>

// An error whose text is meant for the operator (Portuguese, shown as it stands).
class AppError : public std::exception {
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A rule refused the operation after showing its own message; callers show "Operation aborted".
class SilentAbort : public AppError {
public:
    SilentAbort() : AppError(QStringLiteral("Operation aborted")) {}
};
