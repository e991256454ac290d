#pragma once

#include <QString>

// Settings of this installation, kept by plant IT in an INI file: the file named by the
// environment variable KOLMA_SETTINGS, else ~/.config/kolma/station.ini, else
// /etc/kolma/station.ini. Secrets are never read from the INI itself, only from files it names.
class InstallationSettings {
public:
    static QString filePath();

    // Password of the KOLMA_USER role: $KOLMA_ROLE_PASSWORD, else the first line of the file
    // named by [database] role_password_file (or $KOLMA_ROLE_PASSWORD_FILE). Empty when neither.
    static QString rolePassword();

    // Device behind a port name ("LPT1", "COM1", "PRN"...): [ports] NAME=path or tcp://host:port.
    // An absolute path or a tcp:// address is its own device (serial readers); printer ports
    // take only what [ports] maps (PrinterPorts). Empty when nothing maps it.
    static QString portDevice(const QString& portName);

    // Whether [ports] maps the name.
    static bool portMapped(const QString& portName);

    // Any other value: section/key with a default.
    static QString value(const QString& key, const QString& defaultValue = {});
};
