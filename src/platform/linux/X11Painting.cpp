#include "platform/linux/X11Painting.h"

#include <QByteArray>
#include <QtGlobal>

namespace X11Painting {

namespace {
constexpr const char* NoSharedMemory = "QT_XCB_NO_MITSHM";
bool setHere = false;
} // namespace

void before()
{
    if (qEnvironmentVariableIsSet(NoSharedMemory))
        return;
    qputenv(NoSharedMemory, QByteArrayLiteral("1"));
    setHere = true;
}

void after()
{
    if (setHere)
        qunsetenv(NoSharedMemory);
    setHere = false;
}

} // namespace X11Painting
