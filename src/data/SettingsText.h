#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The host's connection settings: lines of NAME=value separated by CR LF, LF or CR. Names match
// without regard to case, the first line with a name counts, the value is everything after the
// first "=", and a missing name gives empty text.
class SettingsText {
public:
    explicit SettingsText(const QString& text);
    static SettingsText fromLocal8Bit(const char* text);

    QString value(const QString& name) const;

private:
    QStringList m_lines;
};
