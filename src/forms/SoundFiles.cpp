/*
 * Settles the path of each sound, a configured one before a shipped one, and leaves a missing file
 * to the player.
 */
#include "forms/SoundFiles.h"

#include "platform/InstallationSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString SoundFiles::shipped(const QString& fileName)
{
    const QString relative = QStringLiteral("kolma/sounds/") + fileName;
    // Next to the program (bin/../share, as installed and as built), else the system's data folders.
    const QString besideProgram =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/") + relative);
    if (QFileInfo::exists(besideProgram))
        return QDir::cleanPath(besideProgram);
    const QString system = QStandardPaths::locate(QStandardPaths::GenericDataLocation, relative);
    // Found nowhere, the path beside the program is returned all the same, so a log can name a
    // real place.
    return system.isEmpty() ? QDir::cleanPath(besideProgram) : system;
}

QString SoundFiles::ok()
{
    // The shipped path is worked out on each call, even when the setting has a value.
    return InstallationSettings::value(QStringLiteral("sounds/ok"), shipped(QStringLiteral("Ok.wav")));
}

QString SoundFiles::erro()
{
    return InstallationSettings::value(QStringLiteral("sounds/erro"), shipped(QStringLiteral("Erro.wav")));
}
