/*
 * Scans a statement once, left to right, and cuts it at each named parameter. Quoted runs,
 * comments and casts are copied into the current piece; a parameter closes that piece and records
 * its name, so each name belongs between two neighbouring pieces.
 */
#include "data/SqlText.h"

namespace {
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}
} // namespace

SqlText::SqlText(const QString& sql)
{
    QString current;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Copy the quoted run whole; a doubled quote stays inside it.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed quote runs to the end of the text; qMin keeps the cut within it.
            const qsizetype end = qMin(j + 1, n);
            current += sql.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const qsizetype eol = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype end = eol < 0 ? n : eol;
            current += sql.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype end = close < 0 ? n : close + 2;
            current += sql.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char(':') && i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
            // Tested before the parameter branch: taking both colons at once keeps "A::text" from
            // yielding a parameter TEXT.
            current += QStringLiteral("::");
            i += 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameChar(sql.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            m_names << sql.mid(i + 1, j - i - 1).toUpper();
            m_pieces << current;
            current.clear();
            i = j;
        } else {
            current += c;
            ++i;
        }
    }
    // The text after the last parameter, even when empty: "A = :x" gives the pieces "A = " and ""
    // and the name X.
    m_pieces << current;
}
