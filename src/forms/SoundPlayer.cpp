/*
 * Keeps one replaceable player for the whole process, not owned here, with a system player behind
 * it.
 */
#include "forms/SoundPlayer.h"

#include "forms/SystemSoundPlayer.h"

namespace {
SoundPlayer* installed = nullptr;
} // namespace

SoundPlayer& SoundPlayer::current()
{
    static SystemSoundPlayer system;
    return installed ? *installed : system;
}

void SoundPlayer::setCurrent(SoundPlayer* player)
{
    installed = player;
}
