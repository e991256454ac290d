#pragma once

#include <QString>

// Exclusive use of a serial device on Linux. Qt's own guards (a lock file and TIOCEXCL) do not
// stop a program that ignores lock files, and TIOCEXCL does not apply to root; so a device also
// counts as taken while it is in exclusive mode, flock()ed, or open in any process we can see.
class SerialDeviceProbe {
public:
    // True when the device is a terminal that this process alone can open for reading and
    // writing; it is closed again at once. reason (when given) says why not.
    static bool canOpenExclusively(const QString& device, QString* reason = nullptr);

    // Takes the advisory lock on a descriptor that is already open, so that other probes and
    // flock()-aware programs see the device as taken; released when the descriptor closes.
    static bool lockDescriptor(int fd);
};
