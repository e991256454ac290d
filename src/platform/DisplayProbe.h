#pragma once

#include <QString>

// Whether this process can open windows, asked before its application object is made: Qt's
// window system plugins end the process (qFatal) when they find no display, and a library must
// never end its host. Reads QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY and XDG_RUNTIME_DIR.
class DisplayProbe {
public:
    struct Result {
        // The platform the application object is to be given (-platform); empty: Qt's own choice.
        QString platform;
        // Why no window can be opened, for the operator; empty: the display answered.
        QString problem;
    };

    // Without QT_QPA_PLATFORM the application runs on X (xcb, what this installation provides),
    // named so that Qt tries nothing that was not checked. With it, the first entry of its list
    // that works is Qt's choice too: an X or Wayland entry needs its server to answer, other
    // platforms (offscreen, vnc, eglfs...) need no display server.
    static Result check();

    // Connects to the X server as Qt will (libxcb: display name, authority, screen) and
    // disconnects; empty when it answered.
    static QString xProblem(const QString& display);
    // Connects to the Wayland compositor's socket and closes it; empty when it answered.
    static QString waylandProblem(const QString& display, const QString& runtimeDir);
};
