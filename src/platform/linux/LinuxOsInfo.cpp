/*
 * Names the running kernel through uname; a failing call yields an empty identity.
 */
#include "platform/linux/LinuxOsInfo.h"

#include <sys/utsname.h>

KernelIdentity LinuxOsInfo::kernel() const
{
    utsname names{};
    if (uname(&names) != 0)
        return {};
    return {QString::fromLocal8Bit(names.sysname), QString::fromLocal8Bit(names.release),
            QString::fromLocal8Bit(names.machine)};
}
