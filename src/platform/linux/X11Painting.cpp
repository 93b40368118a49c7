/*
 * Sets QT_XCB_NO_MITSHM only when the user has not set it, and unsets it only if it was set here,
 * so a user's own value survives.
 */
#include "platform/linux/X11Painting.h"

#include <QByteArray>
#include <QtGlobal>

namespace X11Painting {

namespace {
constexpr const char* NoSharedMemory = "QT_XCB_NO_MITSHM";
} // namespace

Choice before()
{
    if (qEnvironmentVariableIsSet(NoSharedMemory))
        return {};
    qputenv(NoSharedMemory, QByteArrayLiteral("1"));
    return {true};
}

void after(Choice choice)
{
    if (choice.madeHere)
        qunsetenv(NoSharedMemory);
}

} // namespace X11Painting
