/*
 * Looks up installation settings in an ordered list of INI files, with environment variables able
 * to replace the list or give the role password directly. filePaths() sets the order, and value()
 * and portMapped() walk it and stop at the first file holding the key. portDevice() and
 * rolePassword() build on value().
 */
#include "platform/InstallationSettings.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

QStringList InstallationSettings::filePaths()
{
    const QString fromEnv = qEnvironmentVariable("KOLMA_SETTINGS");
    if (!fromEnv.isEmpty())
        return {fromEnv};
    const QString name = QStringLiteral("/kolma/station.ini");
    QString userFolder = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative folder is ignored, as the XDG rules ask, and ~/.config is used instead.
    if (userFolder.isEmpty() || QDir::isRelativePath(userFolder))
        userFolder = QDir::homePath() + QStringLiteral("/.config");
    QStringList paths{userFolder + name};
    QString machineFolders = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (machineFolders.isEmpty())
        machineFolders = QStringLiteral("/etc/xdg");
    for (const QString& folder : machineFolders.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            paths << QDir::cleanPath(folder) + name;
    }
    // With no XDG variables set the order is ~/.config, /etc/xdg, /etc, each followed by
    // /kolma/station.ini.
    paths << QStringLiteral("/etc") + name;
    paths.removeDuplicates();
    return paths;
}

QString InstallationSettings::value(const QString& key, const QString& defaultValue)
{
    for (const QString& path : filePaths()) {
        if (!QFileInfo::exists(path))
            continue;
        const QSettings settings(path, QSettings::IniFormat);
        // Presence decides, not content: a key with an empty value ends the search and hides the
        // files after it.
        if (settings.contains(key))
            return settings.value(key).toString();
    }
    return defaultValue;
}

QString InstallationSettings::rolePassword()
{
    QString direct = qEnvironmentVariable("KOLMA_ROLE_PASSWORD");
    if (!direct.isEmpty())
        return direct;
    QString file = qEnvironmentVariable("KOLMA_ROLE_PASSWORD_FILE");
    if (file.isEmpty())
        file = value(QStringLiteral("database/role_password_file"));
    if (file.isEmpty())
        return {};
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        // The operator only reads that the role could not be enabled.
        qCWarning(lcData).noquote() << "cannot read the role password file" << file << "-"
                                    << in.errorString();
        return {};
    }
    // trimmed() drops the line end, and with it any spaces around the password.
    return QString::fromUtf8(in.readLine()).trimmed();
}

QString InstallationSettings::portDevice(const QString& portName)
{
    QString name = portName.trimmed();
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QStringLiteral("tcp://")))
        return name;
    // Names are looked up in upper case without outer spaces: " lpt1 " reads ports/LPT1.
    return value(QStringLiteral("ports/") + name.toUpper());
}

bool InstallationSettings::portMapped(const QString& portName)
{
    const QString name = portName.trimmed().toUpper();
    // A key holding a path separator would reach into another section.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    const QString key = QStringLiteral("ports/") + name;
    for (const QString& path : filePaths()) {
        // A key counts as mapped whatever its value, even an empty one.
        if (QFileInfo::exists(path) && QSettings(path, QSettings::IniFormat).contains(key))
            return true;
    }
    return false;
}
