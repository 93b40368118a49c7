/*
 * Linux backend of MachineInfo; it keeps no state, so each query reads the system afresh.
 */
#pragma once

#include "platform/MachineInfo.h"

class LinuxMachineInfo : public MachineInfo
{
public:
    QString osRelease() const override;
    QString cpuInfo() const override;
    QString memInfo() const override;
    QString hostName() const override;
    double uptimeSeconds() const override;
    QList<ScreenFacts> screens() const override;
};
