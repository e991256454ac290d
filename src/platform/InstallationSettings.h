#pragma once

#include <QString>
#include <QStringList>

// Settings of this installation, kept by plant IT in INI files read key by key: the user's
// $XDG_CONFIG_HOME/kolma/station.ini (~/.config) over the machine's kolma/station.ini in each
// $XDG_CONFIG_DIRS folder (first wins) over /etc/kolma/station.ini. The file named by the
// environment variable KOLMA_SETTINGS replaces them all. Secrets are never read from the INI
// itself, only from files it names.
class InstallationSettings {
public:
    // The files read, the one that wins first.
    static QStringList filePaths();

    // Password of the KOLMA_USER role: $KOLMA_ROLE_PASSWORD, else the first line of the file
    // named by [database] role_password_file (or $KOLMA_ROLE_PASSWORD_FILE). Empty when neither.
    static QString rolePassword();

    // Device behind a port name ("LPT1", "COM1", "PRN"...): [ports] NAME=path or tcp://host:port.
    // An absolute path or a tcp:// address is its own device (serial readers); printer ports
    // take only what [ports] maps (PrinterPorts). Empty when nothing maps it.
    static QString portDevice(const QString& portName);

    // Whether [ports] maps the name.
    static bool portMapped(const QString& portName);

    // Any other value: section/key from the first file that has it, else the default.
    static QString value(const QString& key, const QString& defaultValue = {});
};
