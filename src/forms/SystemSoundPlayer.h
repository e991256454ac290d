#pragma once

#include "forms/SoundPlayer.h"

// Plays WAV files with ALSA's aplay in a detached process (so the station never waits for it);
// beeps when the file or aplay is missing. aplay's own complaints go to the null device.
class SystemSoundPlayer : public SoundPlayer {
public:
    void play(const QString& file) override;

protected:
    virtual void beep();
};
