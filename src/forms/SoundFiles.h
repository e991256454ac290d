#pragma once

#include <QString>

// Where the station's two sounds are: [sounds] ok and erro of the installation settings, else the
// WAV files shipped with the module (share/kolma/sounds beside the program, else in the system's
// data folders).
class SoundFiles {
public:
    static QString ok();
    static QString erro();

    // The shipped file of that name, whether or not it exists.
    static QString shipped(const QString& fileName);
};
