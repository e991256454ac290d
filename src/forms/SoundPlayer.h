#pragma once

#include <QString>

// Plays a sound file, or sounds the default beep when the file is missing. Never reports an
// error: a machine without a sound device stays silent. Tests put a recording player in place.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Gets the player ready at the station's start, so the first save pays nothing for it.
    virtual void open() {}
    // Ends what open() started; the station calls it when it closes.
    virtual void close() {}
    virtual void play(const QString& file) = 0;

    // The player the module uses; never null. setCurrent(nullptr) returns to the system player.
    static SoundPlayer& current();
    static void setCurrent(SoundPlayer* player);
};
