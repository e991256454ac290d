#pragma once

#include <QString>
#include <QStringList>

// Statements are written with Oracle-style ":NAME" parameters. This turns them into positional
// "?" markers for the driver, remembering the (upper-case) name of each position. Quoted text,
// quoted identifiers, comments and "::" casts are left alone.
class SqlText {
public:
    explicit SqlText(const QString& sql);

    const QString& positional() const { return m_positional; }
    // One entry per "?" in order; a name used twice appears twice.
    const QStringList& parameterNames() const { return m_names; }

private:
    QString m_positional;
    QStringList m_names;
};
