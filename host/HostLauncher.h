#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>

// Loads the station library, hands it the connection settings and the company, opens the station
// and releases the library, in the order the library expects.
class HostLauncher {
public:
    struct Options {
        QString libraryPath;
        QString settingsText; // NAME=value lines as the library reads them
        QString company;      // empty: leave it to DEFAULT COMPANY
        bool modal = true;
        QString screenshotPath; // grab the station window there and close it
        int screenshotDelayMs = 1500;
        bool headless = false; // no display: errors go to standard error
    };

    explicit HostLauncher(Options options);
    // Returns the process exit code.
    int run();

private:
    bool call(const char* what);
    void reportError(const QString& message) const;
    void scheduleScreenshot();

    Options m_options;
    QLibrary m_library;
    const char* (*m_lastError)() = nullptr;
};
