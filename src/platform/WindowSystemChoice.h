#pragma once

#include <QByteArray>

// Which Qt platform plugin the program asks for, from the environment it was started in.
//
// On a Wayland session a window cannot place itself nor stay above the others, so where the
// session also runs an X server for X11 programs (DISPLAY is set) the program runs on that one,
// with Wayland as the fall-back should it fail. A platform the user named in QT_QPA_PLATFORM is
// always kept. An empty result leaves the choice to Qt.
namespace WindowSystemChoice {

struct Environment
{
    QByteArray qpaPlatform;    // QT_QPA_PLATFORM
    QByteArray sessionType;    // XDG_SESSION_TYPE
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray display;        // DISPLAY
};

QByteArray choose(const Environment& env);

// The same, read from this process's environment.
Environment current();

} // namespace WindowSystemChoice
