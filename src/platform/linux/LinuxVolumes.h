#pragma once

#include "platform/Volumes.h"

// The mounted volumes from the kernel's mount table; serial numbers from the file systems'
// UUIDs as udev lists them (or, without udev's links, as libblkid reads them), space from statvfs.
class LinuxVolumes : public Volumes
{
public:
    explicit LinuxVolumes(QString mountInfoPath = "/proc/self/mountinfo", QString uuidLinks = "/dev/disk/by-uuid");

    QList<QString> mountPoints() const override;
    std::function<VolumeSpace()> queryTask(const QString& mountPoint) const override;

private:
    QString m_mountInfoPath;
    QString m_uuidLinks;
};
