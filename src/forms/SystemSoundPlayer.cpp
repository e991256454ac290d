#include "forms/SystemSoundPlayer.h"

#include "platform/Log.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

void SystemSoundPlayer::play(const QString& file)
{
    const QString aplay = QStandardPaths::findExecutable(QStringLiteral("aplay"));
    // The operator hears the beep in its place, and nothing tells them why.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        qCWarning(lcStation) << "sound file not found, beeping instead:" << file;
        beep();
        return;
    }
    if (aplay.isEmpty()) {
        qCWarning(lcStation) << "aplay not found (package alsa-utils), beeping instead of" << file;
        beep();
        return;
    }
    QProcess process;
    process.setProgram(aplay);
    process.setArguments({QStringLiteral("-q"), file});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        qCWarning(lcStation) << "cannot start aplay, beeping instead of" << file;
        beep();
    }
}

void SystemSoundPlayer::beep()
{
    QApplication::beep();
}
