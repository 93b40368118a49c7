#pragma once

#include "platform/OsInfo.h"

// The running kernel, as uname(2) names it.
class LinuxOsInfo : public OsInfo
{
public:
    KernelIdentity kernel() const override;
};
