#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// Reading the kernel's table of mounts (/proc/self/mountinfo) down to the volumes a user
// cares about. Pure text work, so that it is tested with fixture tables.
namespace MountTable {

struct Entry
{
    QString device;     // "major:minor" of the mounted file system
    QString root;       // the directory of that file system seen at the mount point
    QString mountPoint; // escapes decoded
    QString fsType;
    QString source;

    bool isNetwork() const;
    // A user-space (FUSE) file system with no device behind it: only its size tells
    // whether it holds anything (a desktop's document portal holds nothing).
    bool needsSizeCheck() const;
};

// Every well-formed line of the table, in order; malformed lines are skipped.
QList<Entry> parse(const QString& mountInfo);

// Real file systems, removable media and network mounts, each file system once, sorted by
// mount point. Leaves out kernel and memory file systems, snap images, a mount hidden under
// a later mount on the same point and a second mount of a file system already listed.
QList<Entry> userVolumes(const QList<Entry>& entries);

// The 32-bit serial of a file system with this UUID: its first 8 hexadecimal digits, dashes
// skipped, as a signed number; 0 when there are not 8 digits.
std::int32_t serialFromUuid(const QString& uuid);

// The mount point among `mountPoints` that holds `path` (the longest that contains it), or
// an empty text when none does.
QString volumeHolding(const QString& path, const QList<QString>& mountPoints);

} // namespace MountTable
