#include "platform/InstallationSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

QString InstallationSettings::filePath()
{
    const QString fromEnv = qEnvironmentVariable("KOLMA_SETTINGS");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString user = QDir::homePath() + QStringLiteral("/.config/kolma/station.ini");
    if (QFileInfo::exists(user))
        return user;
    return QStringLiteral("/etc/kolma/station.ini");
}

QString InstallationSettings::value(const QString& key, const QString& defaultValue)
{
    const QString path = filePath();
    if (!QFileInfo::exists(path))
        return defaultValue;
    QSettings settings(path, QSettings::IniFormat);
    return settings.value(key, defaultValue).toString();
}

QString InstallationSettings::rolePassword()
{
    const QString direct = qEnvironmentVariable("KOLMA_ROLE_PASSWORD");
    if (!direct.isEmpty())
        return direct;
    QString file = qEnvironmentVariable("KOLMA_ROLE_PASSWORD_FILE");
    if (file.isEmpty())
        file = value(QStringLiteral("database/role_password_file"));
    if (file.isEmpty())
        return {};
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(in.readLine()).trimmed();
}

QString InstallationSettings::portDevice(const QString& portName)
{
    const QString name = portName.trimmed();
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QStringLiteral("tcp://")))
        return name;
    return value(QStringLiteral("ports/") + name.toUpper());
}

bool InstallationSettings::portMapped(const QString& portName)
{
    const QString name = portName.trimmed().toUpper();
    // A key holding a path separator would reach into another section.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    const QString path = filePath();
    if (!QFileInfo::exists(path))
        return false;
    QSettings settings(path, QSettings::IniFormat);
    return settings.contains(QStringLiteral("ports/") + name);
}
