/*
 * Names and low-level steps for the copies kept while a file is rewritten. It decides where a copy
 * sits (beside the file or in the user's state folder) and how numbered copies are named. It also
 * copies, flushes, creates and restores file contents.
 */
#include "platform/linux/RewriteParts.h"

#include "platform/linux/Sha256.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeRewrite {

namespace {

constexpr int MaxCopies = 9; // .copia, .2.copia ... .9.copia

const char* suffix(Leftover::Kind kind)
{
    switch (kind) {
    case Leftover::NewContent: return ".nuovo";
    case Leftover::PartialCopy: return ".parz";
    case Leftover::CompleteCopy: return ".copia";
    default: // the other kinds are told apart by what a copy holds, not by a name
        return "";
    }
}

} // namespace

// The folder part of a path: "a.txt" gives ".", "/a.txt" gives "/", and "/x/a.txt" gives "/x".
QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.left(slash);
}

QByteArray besideName(const QByteArray& folder, const struct stat& st, Leftover::Kind kind)
{
    // A hidden name in the given folder, built from the inode in hex and the suffix of the kind.
    return folder + "/.pravento-" + hex(st.st_ino) + suffix(kind);
}

QByteArray stateName(const struct stat& st, Leftover::Kind kind)
{
    // The state folder holds copies for files on any device, so the device joins the inode in the
    // name.
    return stateFolder() + "/.pravento-" + hex(st.st_dev) + '-' + hex(st.st_ino) + suffix(kind);
}

QList<QByteArray> copyNames(const QByteArray& first)
{
    QList<QByteArray> names{first};
    // Removes the ".copia" suffix: "x.copia" gives the stem "x", then the names "x.2.copia"
    // through "x.9.copia" follow, nine names in all.
    const QByteArray stem = first.chopped(qstrlen(suffix(Leftover::CompleteCopy)));
    for (int n = 2; n <= MaxCopies; ++n)
        names.append(stem + '.' + QByteArray::number(n) + suffix(Leftover::CompleteCopy));
    return names;
}

// Copies everything from fromStart to the end of `from` into `to` at toStart; both positions are
// set by seeking. `copied` counts the bytes written, and `hash`, when given, sees every block.
bool copyAll(int from, qint64 fromStart, int to, qint64 toStart, qint64& copied, Sha256* hash)
{
    copied = 0;
    if (!FileIo::seekTo(from, fromStart) || !FileIo::seekTo(to, toStart))
        return false;
    QByteArray block(CopyBlock, Qt::Uninitialized);
    for (;;) {
        const qsizetype n = FileIo::readUpTo(from, block.data(), block.size());
        if (n < 0)
            return false;
        // Reaching the end of the file is success, even when nothing was copied.
        if (n == 0)
            return true;
        if (!FileIo::writeAll(to, block.constData(), n))
            return false;
        if (hash)
            hash->addData(QByteArrayView(block.constData(), n));
        ::sync_file_range(to, toStart + copied, n, SYNC_FILE_RANGE_WRITE);
        copied += n;
    }
}

// Flushes the folder itself so that an entry created, renamed or removed in it survives a crash.
// Failures are ignored.
void syncFolder(const QByteArray& folder)
{
    FileDescriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

bool makeFolder(const QByteArray& folder)
{
    // Creates each ancestor in turn: "/a/b/c" tries "/a", then "/a/b", then "/a/b/c". A folder
    // that already exists is fine. Starting the search at index 1 skips the leading slash.
    for (qsizetype slash = folder.indexOf('/', 1);; slash = folder.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? folder : folder.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            return true;
    }
}

bool folderWritable(const QByteArray& folder)
{
    // AT_EACCESS checks with the effective IDs. X_OK is needed as well as W_OK to create entries
    // in the folder.
    return ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

int createOwn(const QByteArray& name)
{
    // O_EXCL together with O_NOFOLLOW refuses an existing file or a symbolic link under this name.
    // A leftover file is removed once and creation is tried again.
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST && ::unlink(name.constData()) == 0)
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    return fd;
}

Write Sink::write()
{
    // The lambda captures `this`, so the Sink must outlive every call of the returned Write.
    return [this](const char* data, qsizetype size) {
        if (!FileIo::writeAll(fd, data, size)) {
            // errno is saved at once for the caller's message, because later calls may change it.
            error = errno;
            return false;
        }
        // Start putting each block on the disk now, so that the final flush finds
        // little left to do.
        ::sync_file_range(fd, written, size, SYNC_FILE_RANGE_WRITE);
        written += size;
        return true;
    };
}

QString failed(const QString& what, const QByteArray& path, int error)
{
    // For example, failed(what, "/a", ENOSPC) reads: what "/a": spazio esaurito sul disco.
    return QStringLiteral("%1 %2: %3.").arg(what, shown(path), reasonFor(error));
}

bool putBack(int copy, int target)
{
    qint64 copied = 0;
    // The copy's content starts after its fixed-size header. The target is cut to the copied
    // length so that no older tail remains, and then its data is flushed.
    return copyAll(copy, CopyHeaderSize, target, 0, copied) && ::ftruncate(target, copied) == 0
           && ::fdatasync(target) == 0;
}

QByteArray stateFolder()
{
    QByteArray base = qgetenv("XDG_STATE_HOME");
    // An empty or relative XDG_STATE_HOME is passed over in favour of $HOME/.local/state.
    if (base.isEmpty() || !base.startsWith('/'))
        base = qgetenv("HOME") + "/.local/state";
    return base + "/pravento";
}

} // namespace SafeRewrite
