#include "forms/SystemSoundPlayer.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

void SystemSoundPlayer::play(const QString& file)
{
    const QString aplay = QStandardPaths::findExecutable(QStringLiteral("aplay"));
    if (file.isEmpty() || !QFileInfo(file).isFile() || aplay.isEmpty()) {
        beep();
        return;
    }
    QProcess process;
    process.setProgram(aplay);
    process.setArguments({QStringLiteral("-q"), file});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached())
        beep();
}

void SystemSoundPlayer::beep()
{
    QApplication::beep();
}
