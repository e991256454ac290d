#pragma once

#include <QString>
#include <QStringList>

// Statements are written with Oracle-style ":NAME" parameters. This finds them: the text around
// them in pieces (one more piece than parameters) and the upper-case name of each. Quoted text,
// quoted identifiers, comments and "::" casts are left alone.
class SqlText {
public:
    explicit SqlText(const QString& sql);

    // The text with "?" in place of each parameter.
    QString positional() const { return m_pieces.join(QLatin1Char('?')); }
    const QStringList& pieces() const { return m_pieces; }
    // One entry per "?" in order; a name used twice appears twice.
    const QStringList& parameterNames() const { return m_names; }

private:
    QStringList m_pieces;
    QStringList m_names;
};
