#include "platform/MountTable.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace MountTable {

namespace {

const QSet<QString> networkTypes{"nfs",   "nfs4",       "cifs",        "smb3",           "smbfs",
                                 "ncpfs", "afs",        "ceph",        "glusterfs",      "davfs",
                                 "9p",    "fuse.sshfs", "fuse.rclone", "fuse.curlftpfs", "fuse.s3fs"};

// File systems of the kernel and of memory: nothing a user stores files on.
const QSet<QString> systemTypes{"proc",        "sysfs",    "cgroup",     "cgroup2", "devtmpfs",  "devpts",
                                "tmpfs",       "ramfs",    "securityfs", "pstore",  "bpf",       "debugfs",
                                "tracefs",     "configfs", "fusectl",    "mqueue",  "hugetlbfs", "autofs",
                                "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",    "selinuxfs", "rootfs"};

// Mount points and sources are written with octal escapes for blank, tab, newline and backslash.
QString unescape(const QString& field)
{
    const QByteArray raw = field.toUtf8();
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const auto octal = [&](qsizetype k) { return k < raw.size() && raw[k] >= '0' && raw[k] <= '7'; };
        if (raw[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out.append(char((raw[i + 1] - '0') * 64 + (raw[i + 2] - '0') * 8 + (raw[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.append(raw[i]);
    }
    return QString::fromUtf8(out);
}

bool underKernelTree(const QString& mountPoint)
{
    for (const char* tree : {"/proc", "/sys", "/dev"})
        if (mountPoint == QLatin1String(tree) || mountPoint.startsWith(QLatin1String(tree) + '/'))
            return true;
    return false;
}

bool wanted(const Entry& e)
{
    if (e.mountPoint == "/")
        return true; // whatever it is (an overlay in a container), the root is where the user lives
    if (underKernelTree(e.mountPoint) || systemTypes.contains(e.fsType))
        return false;
    if (e.isNetwork() || e.needsSizeCheck())
        return true;
    if (!e.source.startsWith("/dev/"))
        return false;
    // Snap packages and live images: read-only squashfs images on loop devices.
    return !(e.fsType == "squashfs" && e.source.startsWith("/dev/loop"));
}

} // namespace

bool Entry::isNetwork() const
{
    return networkTypes.contains(fsType);
}

bool Entry::needsSizeCheck() const
{
    return fsType.startsWith("fuse.") && !isNetwork() && !source.startsWith("/dev/");
}

QList<Entry> parse(const QString& mountInfo)
{
    QList<Entry> entries;
    for (const QString& line : mountInfo.split('\n', Qt::SkipEmptyParts)) {
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        const qsizetype dash = fields.indexOf("-", 6);
        if (dash < 0 || dash + 2 >= fields.size())
            continue;
        Entry e;
        e.device = fields[2];
        e.root = unescape(fields[3]);
        e.mountPoint = unescape(fields[4]);
        e.fsType = fields[dash + 1];
        e.source = unescape(fields[dash + 2]);
        entries << e;
    }
    return entries;
}

QList<Entry> userVolumes(const QList<Entry>& entries)
{
    // A later mount on the same point hides the earlier one.
    QList<Entry> visible;
    for (const Entry& e : entries) {
        visible.removeIf([&](const Entry& other) { return other.mountPoint == e.mountPoint; });
        visible << e;
    }

    QList<Entry> chosen;
    for (const Entry& e : visible) {
        if (!wanted(e))
            continue;
        // One file system, one volume: keep the mount that shows it from its own root.
        auto same = std::find_if(chosen.begin(), chosen.end(), [&](const Entry& c) { return c.device == e.device; });
        if (same == chosen.end())
            chosen << e;
        else if (same->root != "/" && e.root == "/")
            *same = e;
    }
    std::sort(chosen.begin(), chosen.end(), [](const Entry& a, const Entry& b) { return a.mountPoint < b.mountPoint; });
    return chosen;
}

std::int32_t serialFromUuid(const QString& uuid)
{
    std::uint32_t value = 0;
    int count = 0;
    for (const QChar c : uuid) {
        if (count == 8)
            break;
        if (c == '-')
            continue;
        const qsizetype digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            return 0;
        value = value * 16 + std::uint32_t(digit);
        ++count;
    }
    return count == 8 ? static_cast<std::int32_t>(value) : 0;
}

QString volumeHolding(const QString& path, const QList<QString>& mountPoints)
{
    QString best;
    for (const QString& mp : mountPoints) {
        const bool holds = mp == "/" || path == mp || path.startsWith(mp.endsWith('/') ? mp : mp + '/');
        if (holds && mp.size() > best.size())
            best = mp;
    }
    return best;
}

} // namespace MountTable
