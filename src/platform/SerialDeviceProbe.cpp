/*
 * Decides whether a serial device is free by opening it briefly and running checks from cheap to
 * costly: terminal type, exclusive mode, advisory lock, and finally a walk through the descriptors
 * listed under /proc. The first check that fails sets the reason and the later ones are skipped.
 * lockDescriptor() is the lasting counterpart, taken on the descriptor the caller keeps open.
 */
#include "platform/SerialDeviceProbe.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {
bool isDigits(const char* text)
{
    // An empty text is refused here, because the loop below would accept it.
    if (!*text)
        return false;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

// Whether any descriptor other than ourFd of this process, or any descriptor of a process whose
// descriptor table is readable to us, refers to the character device rdev.
bool openElsewhere(dev_t rdev, int ourFd)
{
    DIR* proc = ::opendir("/proc");
    // Without /proc nothing can be found, and the device counts as not open elsewhere.
    if (!proc)
        return false;
    const pid_t self = ::getpid();
    bool found = false;
    while (!found) {
        const dirent* process = ::readdir(proc);
        if (!process)
            break;
        // Only entries named by a number are processes; "self", "meminfo" and the like are passed
        // over.
        if (!isDigits(process->d_name))
            continue;
        const pid_t pid = pid_t(std::strtol(process->d_name, nullptr, 10));
        const QByteArray fdPath = QByteArray("/proc/") + process->d_name + "/fd";
        DIR* fds = ::opendir(fdPath.constData());
        if (!fds)
            continue; // gone, or not ours to see
        const int fdsDir = ::dirfd(fds);
        while (const dirent* entry = ::readdir(fds)) {
            if (!isDigits(entry->d_name))
                continue;
            const int fd = int(std::strtol(entry->d_name, nullptr, 10));
            // Two descriptors of this process are no sign of another user: the probe's own, and
            // the one that reads this directory. Others of this process do count, so a device it
            // already holds open is reported as taken.
            if (pid == self && (fd == ourFd || fd == fdsDir))
                continue;
            struct stat target {};
            // With flags 0 the link is followed to the open file itself. Comparing device numbers
            // instead of paths also finds a device opened through another name, such as a symbolic
            // link.
            if (::fstatat(fdsDir, entry->d_name, &target, 0) == 0 && S_ISCHR(target.st_mode) &&
                target.st_rdev == rdev) {
                found = true;
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return found;
}

void setReason(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
}
} // namespace

bool SerialDeviceProbe::canOpenExclusively(const QString& device, QString* reason)
{
    if (device.isEmpty()) {
        setReason(reason, QStringLiteral("no device"));
        return false;
    }
    const QByteArray path = QFile::encodeName(device);
    // O_NONBLOCK keeps the open from waiting for a carrier signal, O_NOCTTY keeps the device from
    // becoming the controlling terminal, and O_CLOEXEC keeps the descriptor out of started
    // programs.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setReason(reason, qt_error_string(errno));
        return false;
    }
    bool free = true;
    struct stat info {};
    if (!::isatty(fd) || ::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
        setReason(reason, QStringLiteral("not a terminal device"));
        free = false;
    }
#ifdef TIOCGEXCL
    int exclusive = 0;
    if (free && ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive) {
        setReason(reason, QStringLiteral("in exclusive use"));
        free = false;
    }
#endif
    if (free) {
        // The lock is only tried and given back at once; LOCK_NB makes a held lock an immediate
        // failure instead of a wait.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            setReason(reason, QStringLiteral("locked by another program"));
            free = false;
        } else {
            ::flock(fd, LOCK_UN);
        }
    }
    // info is filled in whenever free is still true, since a failed fstat has already cleared it.
    if (free && openElsewhere(info.st_rdev, fd)) {
        setReason(reason, QStringLiteral("open in another program"));
        free = false;
    }
    ::close(fd);
    return free;
}

bool SerialDeviceProbe::lockDescriptor(int fd)
{
    // flock() locks belong to the open file description, so a duplicate of the descriptor shares
    // the lock and it lasts until the last one closes.
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}
