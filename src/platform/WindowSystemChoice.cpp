/*
 * Picks the Qt platform plugin list from four environment variables. choose() takes them as plain
 * data; current() reads them from this process.
 */
#include "platform/WindowSystemChoice.h"

#include <QtGlobal>

namespace WindowSystemChoice {

QByteArray choose(const Environment& env)
{
    if (!env.qpaPlatform.trimmed().isEmpty())
        return {};
    // Either variable marks the session as Wayland. XDG_SESSION_TYPE is trimmed and compared
    // without regard to case.
    const bool wayland = !env.waylandDisplay.isEmpty() || env.sessionType.trimmed().toLower() == "wayland";
    if (!wayland || env.display.isEmpty())
        return {};
    return QByteArrayLiteral("xcb;wayland");
}

Environment current()
{
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("XDG_SESSION_TYPE"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY")};
}

} // namespace WindowSystemChoice
