#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>

// Loads the station library, hands it the connection settings and the company, opens the station
// and releases the library, in the order the library expects.
class HostLauncher {
public:
    // The launcher's exit codes, listed by --help.
    enum ExitCode {
        ExitOk = 0,
        ExitStationError = 1, // the library refused: cannot connect, wrong settings, station failed
        ExitBadOption = 2,    // bad option or unreadable file
        ExitNoLibrary = 3,    // the station library not found or not a station library
        ExitNoDisplay = 4,    // no display, and no offscreen run asked for
        ExitSignalBase = 128  // plus the signal's number: closed in order on SIGTERM or SIGINT
    };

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
    // The library's checks of what the station needs, printed one a line, without opening it:
    // 0 when all pass, 1 when one fails, 3 without a library that checks.
    int check();

    // Closes the open station (dialogs on top of it first) so that run() goes on to LibExit;
    // before the station opens, keeps it from opening. run() then ends with 128 + the signal.
    void stop(int signalNumber);

private:
    bool call(const char* what);
    void reportError(const QString& message) const;
    void scheduleScreenshot();
    void closeNextWindow(int round);

    Options m_options;
    QLibrary m_library;
    const char* (*m_lastError)() = nullptr;
    int m_stopSignal = 0;
    bool m_stationOpen = false;
};
