#pragma once

#include "forms/SoundPlayer.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QSet>
#include <QString>

class QProcess;

// Plays WAV files through one helper started once (a shell that runs ALSA's aplay for each file
// name it reads on its standard input), so a save never forks the station. Beeps when the file,
// aplay or the helper is missing, or when aplay reports that the sound could not play (and then,
// for a minute, without asking aplay again); each reason is logged once.
class SystemSoundPlayer : public SoundPlayer {
public:
    SystemSoundPlayer() = default;
    ~SystemSoundPlayer() override;
    SystemSoundPlayer(const SystemSoundPlayer&) = delete;
    SystemSoundPlayer& operator=(const SystemSoundPlayer&) = delete;

    void open() override;
    void close() override;
    void play(const QString& file) override;

protected:
    virtual void beep();

private:
    void falhou(const QString& motivo);
    void logarUmaVez(const QString& motivo);
    void lerRespostas();

    // After aplay failed (no sound device, most often) the beep stands in until then, so a
    // station without sound starts no aplay on every save.
    static constexpr qint64 kPausaAposFalhaMs = 60000;
    QDeadlineTimer m_pausa;
    QPointer<QProcess> m_helper;
    bool m_aberto = false;
    QSet<QString> m_motivosLogados;
};
