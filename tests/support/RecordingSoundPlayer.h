#pragma once

#include "forms/SoundPlayer.h"

#include <QStringList>

// Keeps the files it was asked to play instead of playing them; installs itself while it lives.
// Header-only: only tests that link the GUI library include it.
class RecordingSoundPlayer : public SoundPlayer {
public:
    RecordingSoundPlayer() { SoundPlayer::setCurrent(this); }
    ~RecordingSoundPlayer() override { SoundPlayer::setCurrent(nullptr); }
    RecordingSoundPlayer(const RecordingSoundPlayer&) = delete;
    RecordingSoundPlayer& operator=(const RecordingSoundPlayer&) = delete;

    void play(const QString& file) override { played << file; }

    QStringList played;
};
