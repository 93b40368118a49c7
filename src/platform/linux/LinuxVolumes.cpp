#include "platform/linux/LinuxVolumes.h"

#include "platform/MountTable.h"
#include "platform/linux/BlkidLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <utility>

namespace {

QList<MountTable::Entry> readTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The table is a pseudo-file of unknown size: read it to its end.
    return MountTable::parse(QString::fromUtf8(file.readAll()));
}

bool sameDevice(const QString& node, const QString& majorMinor)
{
    struct stat st
    {
    };
    if (stat(QFile::encodeName(node).constData(), &st) != 0 || !S_ISBLK(st.st_mode))
        return false;
    return QStringLiteral("%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev)) == majorMinor;
}

// The file system's UUID as libblkid reads it from the device (or image file); empty when the
// device cannot be read (no right to) or holds no file system with a UUID, or when libblkid
// is not there. The probe reads only: it neither asks nor writes libblkid's cache file.
QString probeUuid(const QString& device)
{
    // Only a disk or a disk image: opening a pipe or a terminal would wait or do harm.
    struct stat st
    {
    };
    if (stat(QFile::encodeName(device).constData(), &st) != 0 || !(S_ISBLK(st.st_mode) || S_ISREG(st.st_mode)))
        return {};
    const BlkidLibrary* blkid = BlkidLibrary::load();
    if (!blkid)
        return {};
    blkid_probe probe = blkid->new_probe_from_filename(QFile::encodeName(device).constData());
    if (!probe)
        return {};
    QString uuid;
    blkid->probe_enable_superblocks(probe, 1);
    blkid->probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID);
    const char* value = nullptr;
    if (blkid->do_safeprobe(probe) == 0 && blkid->probe_lookup_value(probe, "UUID", &value, nullptr) == 0 && value)
        uuid = QString::fromLatin1(value);
    blkid->free_probe(probe);
    return uuid;
}

std::int32_t serialOf(const MountTable::Entry& entry, const QString& uuidLinks)
{
    const QString source = QFileInfo(entry.source).canonicalFilePath();
    const QFileInfoList links = QDir(uuidLinks).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& link : links) {
        const QString target = link.canonicalFilePath();
        if (target.isEmpty())
            continue;
        // A btrfs mount shows an anonymous device number, so match the source node first.
        if ((!source.isEmpty() && target == source) || sameDevice(target, entry.device))
            return MountTable::serialFromUuid(link.fileName());
    }
    // No link (containers, systems without udev's links): read the UUID from the file system.
    if (!source.isEmpty() && QFileInfo(entry.source).isAbsolute())
        return MountTable::serialFromUuid(probeUuid(source));
    return 0;
}

// What one volume tells about itself; may block for as long as the volume takes to answer.
VolumeSpace querySpace(const QString& mountPoint, const QString& mountInfoPath, const QString& uuidLinks)
{
    const QList<MountTable::Entry> table = readTable(mountInfoPath);
    VolumeSpace space;
    for (const MountTable::Entry& e : table)
        if (e.mountPoint == mountPoint)
            space.serial = serialOf(e, uuidLinks); // the last mount on a point is the visible one

    struct statvfs fs
    {
    };
    if (statvfs(QFile::encodeName(mountPoint).constData(), &fs) == 0) {
        space.totalBytes = std::uint64_t(fs.f_blocks) * fs.f_frsize;
        space.freeBytes = std::uint64_t(fs.f_bavail) * fs.f_frsize;
    }
    return space;
}

} // namespace

LinuxVolumes::LinuxVolumes(QString mountInfoPath, QString uuidLinks)
    : m_mountInfoPath(std::move(mountInfoPath))
    , m_uuidLinks(std::move(uuidLinks))
{
}

QList<QString> LinuxVolumes::mountPoints() const
{
    const QList<MountTable::Entry> volumes = MountTable::userVolumes(readTable(m_mountInfoPath));
    QList<QString> unsure;
    for (const MountTable::Entry& e : volumes)
        if (e.needsSizeCheck())
            unsure << e.mountPoint;
    // Asked side by side, so that several silent mounts cost one time limit, not one each.
    const QList<VolumeSpace> sizes = queryAllWithin(*this, unsure);

    QList<QString> points;
    for (const MountTable::Entry& e : volumes) {
        const qsizetype i = unsure.indexOf(e.mountPoint);
        if (i < 0 || sizes[i].totalBytes > 0)
            points << e.mountPoint;
    }
    return points;
}

std::function<VolumeSpace()> LinuxVolumes::queryTask(const QString& mountPoint) const
{
    // Copies of the names: the task may run after this object is gone.
    return [mountPoint, mountInfoPath = m_mountInfoPath, uuidLinks = m_uuidLinks] {
        return querySpace(mountPoint, mountInfoPath, uuidLinks);
    };
}
