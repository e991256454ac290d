#include "forms/SoundFiles.h"

#include "platform/InstallationSettings.h"

#include <QFileInfo>

QString SoundFiles::shipped(const QString& fileName)
{
    const QString installed = QStringLiteral(KOLMA_INSTALLED_SOUNDS_DIR "/") + fileName;
    if (QFileInfo::exists(installed))
        return installed;
    return QStringLiteral(KOLMA_SOURCE_SOUNDS_DIR "/") + fileName;
}

QString SoundFiles::ok()
{
    return InstallationSettings::value(QStringLiteral("sounds/ok"), shipped(QStringLiteral("Ok.wav")));
}

QString SoundFiles::erro()
{
    return InstallationSettings::value(QStringLiteral("sounds/erro"), shipped(QStringLiteral("Erro.wav")));
}
