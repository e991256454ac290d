/*
 * Splits the settings text into lines once and searches them in order at each lookup.
 */
#include "data/SettingsText.h"

#include <QRegularExpression>

SettingsText::SettingsText(const QString& text)
{
    // CR LF comes first in the pattern, so that pair counts as one break, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    m_lines = text.split(lineBreak);
}

SettingsText SettingsText::fromLocal8Bit(const char* text)
{
    return SettingsText(text ? QString::fromLocal8Bit(text) : QString());
}

QString SettingsText::value(const QString& name) const
{
    for (const QString& line : m_lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}
