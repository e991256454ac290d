#include "data/DbError.h"

#include <QSqlError>
#include <QStringList>

QString DbError::cleanText(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    static const QStringList prefixes = {QStringLiteral("ERROR:"), QStringLiteral("FATAL:"),
                                         QStringLiteral("PANIC:")};
    for (const QString& prefix : prefixes) {
        if (text.startsWith(prefix)) {
            text = text.mid(prefix.size()).trimmed();
            break;
        }
    }
    // The operator gets the primary message: no CONTEXT/DETAIL lines, no SQLSTATE note.
    if (error.type() != QSqlError::ConnectionError) {
        const qsizetype eol = text.indexOf(QLatin1Char('\n'));
        if (eol > 0)
            text = text.left(eol).trimmed();
    }
    // libpq adds a "(PGRES_...)" note on some failures; the operator does not need it.
    const qsizetype note = text.lastIndexOf(QStringLiteral("(PGRES_"));
    if (note > 0)
        text = text.left(note).trimmed();
    return text;
}

QString DbError::connectionLostText()
{
    return QStringLiteral("A conexão com o banco de dados foi perdida.");
}
