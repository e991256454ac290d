#pragma once

#include <QString>

// Whether this process can open windows, asked before its application object is made: Qt ends
// the process (qFatal) when its platform plugin is missing or finds no display, and a library must
// never end its host. Reads QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR, the plugin
// folders (QT_QPA_PLATFORM_PLUGIN_PATH, QT_PLUGIN_PATH, Qt's own) and QT_QPA_EGLFS_INTEGRATION.
class DisplayProbe {
public:
    struct Result {
        // The platform the application object is to be given (-platform), one that was checked.
        QString platform;
        // Why no window can be opened, for the operator; empty: the display answered.
        QString problem;
    };

    // Without QT_QPA_PLATFORM the application runs on X (xcb), named so that Qt tries nothing
    // that was not checked. With it, the first entry of its list that works is named the same way.
    // Each entry needs its plugin installed, and what the plugin opens: an X or Wayland entry its
    // server, eglfs a graphics card (or X for its X11 integration), linuxfb its framebuffer;
    // other platforms (offscreen, minimal, vnc...) nothing more.
    static Result check();

    // The file of the platform plugin Qt loads for this name (matched against each plugin's keys,
    // read without loading it); empty when none is installed.
    static QString platformPlugin(const QString& platform);

    // Connects to the X server as Qt will (libxcb: display name, authority, screen) and
    // disconnects; empty when it answered.
    static QString xProblem(const QString& display);
    // Connects to the Wayland compositor's socket and closes it; empty when it answered.
    static QString waylandProblem(const QString& display, const QString& runtimeDir);

private:
    static QString entryProblem(const QString& entry);
};
