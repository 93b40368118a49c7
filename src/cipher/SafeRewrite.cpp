/*
 * Rewrites a file's content through a caller's Fill in one of two ways, so the file holds either
 * its old content or the new. rewrite first tries tryReplace, which builds a new file beside the
 * original and renames it over the name. When that way cannot work, inPlace overwrites the same
 * inode from a flushed copy of the old content. That copy carries a header with the file's
 * identity, size and SHA-256, which findLeftovers, classify and restore use later to tell whether
 * a leftover copy belongs to the file and is intact. writeWhole and createNew extend this to a
 * path that may be a symbolic link or may not exist yet.
 */
#include "cipher/SafeRewrite.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace SafeRewrite {

namespace {

// Bytes per read when copying or hashing: 1 << 20 is 1 MiB.
constexpr qsizetype CopyBlock = 1 << 20;
// The access ACL: tryReplace sets it after fchmod, because setting an access ACL also rewrites the
// mode's group bits.
const QByteArray AclName = "system.posix_acl_access";
// The start of every copy header; readHeader rejects a copy whose first bytes are not this string
// followed by a space.
const QByteArray CopyMagic = "PRAVENTO-COPIA 1";
// copyNames yields exactly this many names, and placeCopy fails with EEXIST once all of them are
// taken.
constexpr int MaxCopies = 9; // .copia, .2.copia ... .9.copia

// Owns one descriptor and closes it on destruction or reset; copying is deleted so that each
// descriptor is closed once, and -1 means none.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".", the current folder.
QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.left(slash);
}

QByteArray hex(quint64 value)
{
    return QByteArray::number(value, 16);
}

const char* suffix(Leftover::Kind kind)
{
    switch (kind) {
    case Leftover::NewContent:
        return ".nuovo";
    case Leftover::PartialCopy:
        return ".parz";
    case Leftover::CompleteCopy:
    // The kinds a found copy is told apart by; each goes by a complete copy's name.
    case Leftover::StaleCopy:
    case Leftover::ForeignCopy:
    case Leftover::UnprovenCopy:
        return ".copia";
    }
    // Reached only for a value outside the enum.
    return "";
}

// Beside the file: ".pravento-<inode>.nuovo"; in the state folder, where files of
// several disks meet: ".pravento-<device>-<inode>.copia". Short whatever the file's name.
QByteArray besideName(const QByteArray& folder, const struct stat& st, Leftover::Kind kind)
{
    // Example: folder "/d", inode 255 and NewContent give "/d/.pravento-ff.nuovo".
    return folder + "/.pravento-" + hex(st.st_ino) + suffix(kind);
}

QByteArray stateName(const struct stat& st, Leftover::Kind kind)
{
    // Example: device 0x803, inode 0x1a and CompleteCopy give "<state
    // folder>/.pravento-803-1a.copia".
    return stateFolder() + "/.pravento-" + hex(st.st_dev) + '-' + hex(st.st_ino) + suffix(kind);
}

// The names a complete copy may take, the first free one in order: an older copy under
// the first name (of this file, or of a file that had the same inode) stays as it is.
QList<QByteArray> copyNames(const QByteArray& first)
{
    QList<QByteArray> names{first};
    // The suffix is cut to get the stem: ".pravento-1a.copia" gives ".pravento-1a.copia",
    // ".pravento-1a.2.copia" and so on up to ".pravento-1a.9.copia".
    const QByteArray stem = first.chopped(qstrlen(suffix(Leftover::CompleteCopy)));
    for (int n = 2; n <= MaxCopies; ++n)
        names.append(stem + '.' + QByteArray::number(n) + suffix(Leftover::CompleteCopy));
    return names;
}

// What tells one file from another that later gets its inode number.
struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
    // The has flags mark values the file system gave; compare weighs a field only when both sides
    // have it.
    bool hasBirth = false;
    qint64 birthSeconds = 0;
    quint32 birthNanoseconds = 0;
    bool hasGeneration = false;
    quint32 generation = 0;
};

// `fd` may be -1 (a file we may not read): the birth time is then looked up by name.
Identity identityOf(int fd, const QByteArray& path, const struct stat& st)
{
    Identity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    struct statx sx;
    // With AT_EMPTY_PATH and an empty name, statx queries the open descriptor itself; otherwise it
    // looks the path up from the current folder. No birth time leaves hasBirth false instead of
    // failing.
    const int found = fd >= 0 ? ::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx)
                              : ::statx(AT_FDCWD, path.constData(), 0, STATX_BTIME, &sx);
    if (found == 0 && (sx.stx_mask & STATX_BTIME)) {
        id.hasBirth = true;
        id.birthSeconds = sx.stx_btime.tv_sec;
        id.birthNanoseconds = sx.stx_btime.tv_nsec;
    }
    int generation = 0;
    // The inode generation is asked for only through a descriptor; a file system without it leaves
    // hasGeneration false.
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) {
        id.hasGeneration = true;
        id.generation = quint32(generation);
    }
    return id;
}

QByteArray headerText(const Identity& id, qint64 size, const QByteArray& digest)
{
    // Space-separated key=value fields, hexadecimal for dev, ino and gen; a missing birth time or
    // generation is written as "-", and the digest as 64 hex digits.
    QByteArray h = CopyMagic + " dev=" + hex(id.device) + " ino=" + hex(id.inode) + " nascita=" +
                   (id.hasBirth ? QByteArray::number(id.birthSeconds) + '.' + QByteArray::number(id.birthNanoseconds)
                                : QByteArray("-")) +
                   " gen=" + (id.hasGeneration ? hex(id.generation) : QByteArray("-")) +
                   " dim=" + QByteArray::number(size) + " sha256=" + digest.toHex();
    // Padded with spaces to CopyHeaderSize - 1, then the newline brings it to CopyHeaderSize: the
    // old content follows at that offset, where inPlace, putBack and restore read it.
    h = h.leftJustified(CopyHeaderSize - 1, ' ');
    h += '\n';
    return h;
}

struct CopyHeader
{
    bool valid = false;
    Identity id;
    qint64 size = 0;
    QByteArray digest;
};

CopyHeader readHeader(int fd)
{
    QByteArray text(CopyHeaderSize, Qt::Uninitialized);
    // pread at offset 0 leaves the descriptor's position alone; a short read, a wrong start or no
    // final newline gives an invalid header.
    if (::pread(fd, text.data(), size_t(text.size()), 0) != CopyHeaderSize || !text.startsWith(CopyMagic + ' ') ||
        !text.endsWith('\n'))
        return {};
    CopyHeader h;
    int fields = 0;
    // simplified() collapses the padding and the newline into single spaces, so split yields one
    // key=value per field.
    for (const QByteArray& field : text.mid(CopyMagic.size()).simplified().split(' ')) {
        const qsizetype eq = field.indexOf('=');
        const QByteArray key = field.left(eq), value = field.mid(eq + 1);
        bool ok = value == "-";
        if (key == "dev")
            h.id.device = value.toULongLong(&ok, 16);
        else if (key == "ino")
            h.id.inode = value.toULongLong(&ok, 16);
        else if (key == "nascita" && value != "-") {
            // Birth is seconds.nanoseconds, such as "12.5" for 12 seconds and 5 nanoseconds; both
            // parts must parse and there must be exactly two.
            const QList<QByteArray> parts = value.split('.');
            bool nsOk = false;
            h.id.birthSeconds = parts.value(0).toLongLong(&ok);
            h.id.birthNanoseconds = parts.value(1).toUInt(&nsOk);
            ok = ok && nsOk && parts.size() == 2;
            h.id.hasBirth = true;
        } else if (key == "gen" && value != "-") {
            h.id.generation = value.toUInt(&ok, 16);
            h.id.hasGeneration = true;
        } else if (key == "dim")
            h.size = value.toLongLong(&ok);
        else if (key == "sha256") {
            // Only a value decoding to exactly 32 bytes, the length of a SHA-256 digest, is
            // accepted.
            h.digest = QByteArray::fromHex(value);
            ok = h.digest.size() == 32;
        } else
            continue; // a field a later version added
        // One field that fails to parse makes the whole header invalid, not just that field.
        if (!ok)
            return {};
        ++fields;
    }
    // Unknown keys are skipped by continue and never counted; valid only when six counted fields
    // parsed.
    h.valid = fields == 6;
    return h;
}

// Unknown: device and inode agree, but neither birth time nor generation was there on both sides
// to confirm it.
enum class Match { Same, Other, Unknown };

// The same file only when device and inode agree and so does at least one of birth time
// and generation; an inode number alone proves nothing once files are deleted and made.
Match compare(const Identity& recorded, const Identity& now)
{
    // Example: a copy recording inode 1a born 12.5 against a file now at inode 1a born 12.6 is
    // Other, a new file that took the number.
    if (recorded.device != now.device || recorded.inode != now.inode)
        return Match::Other;
    bool compared = false;
    if (recorded.hasBirth && now.hasBirth) {
        if (recorded.birthSeconds != now.birthSeconds || recorded.birthNanoseconds != now.birthNanoseconds)
            return Match::Other;
        compared = true;
    }
    if (recorded.hasGeneration && now.hasGeneration) {
        if (recorded.generation != now.generation)
            return Match::Other;
        compared = true;
    }
    return compared ? Match::Same : Match::Unknown;
}

// SHA-256 of `fd` from `start` to its end; false on a read error.
bool digestOf(int fd, qint64 start, QByteArray& digest, qint64& size)
{
    // pread at start + size leaves the position alone and retries the same block on EINTR; size
    // counts the bytes hashed, so callers can compare it with a recorded size too.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(CopyBlock, Qt::Uninitialized);
    size = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, block.data(), size_t(block.size()), start + size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), n));
        size += n;
    }
    digest = hash.result();
    return true;
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    // write may take fewer bytes than asked, so the loop goes on until all are written, retrying
    // on EINTR; on false, errno is the failed write's.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Copies `from` from offset `fromStart` to its end into `to` at `toStart`, feeding `hash`
// when given; false with errno set on failure.
bool copyAll(int from, qint64 fromStart, int to, qint64 toStart, qint64& copied,
             QCryptographicHash* hash = nullptr)
{
    copied = 0;
    // Both positions are set first, then plain read and write advance them.
    if (::lseek(from, fromStart, SEEK_SET) < 0 || ::lseek(to, toStart, SEEK_SET) < 0)
        return false;
    QByteArray block(CopyBlock, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(from, block.data(), size_t(block.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!writeAll(to, block.constData(), n))
            return false;
        if (hash)
            hash->addData(QByteArrayView(block.constData(), n));
        ::sync_file_range(to, toStart + copied, n, SYNC_FILE_RANGE_WRITE);
        copied += n;
    }
}

// fsync on the folder makes a rename, link or unlink in it last across a crash; failure to open or
// sync it is ignored.
void syncFolder(const QByteArray& folder)
{
    Fd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

// Creates the folder and any missing parent, each readable by the owner alone.
bool makeFolder(const QByteArray& folder)
{
    // Each prefix ending before a '/' is made in turn, skipping a leading one: "/a/b" makes "/a",
    // then "/a/b". EEXIST is passed over, so 0700 applies only to folders created here.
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
    // AT_EACCESS checks with the effective ids; write and search are both needed to create and
    // rename entries in the folder.
    return ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Creates a program file readable by its owner alone; a stale one of ours (an
// incomplete temporary, never anyone's only copy) is replaced.
int createOwn(const QByteArray& name)
{
    // O_EXCL with O_NOFOLLOW neither opens an existing file nor follows a link at the name;
    // creation is retried once, only after what stood there has been unlinked.
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST && ::unlink(name.constData()) == 0)
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    return fd;
}

// Example: what "Impossibile leggere il file", path "/d/x" and EACCES give «Impossibile leggere il
// file "/d/x": permesso negato.».
QString failed(const QString& what, const QByteArray& path, int error)
{
    return QStringLiteral("%1 %2: %3.").arg(what, shown(path), reasonFor(error));
}

const QString Unchanged = QStringLiteral(" Il file non è stato modificato.");

// Counts the bytes written, so inPlace can truncate to the new length and tell whether the target
// was touched, and keeps the errno of a failed write, since the Fill sees only false.
struct Sink
{
    int fd;
    qint64 written = 0;
    int error = 0;
    Write write()
    {
        // The lambda captures this, so the Sink must outlive every use of the returned Write.
        return [this](const char* data, qsizetype size) {
            if (!writeAll(fd, data, size)) {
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
};

// Extended attributes of `from` set on `to`, except the access ACL, which is handed
// back: it also sets the mode, so it goes on last. False when one cannot be carried.
bool carryAttributes(int from, int to, QByteArray& acl)
{
    // A null buffer asks for the size needed; ENOTSUP means the file system keeps no attributes,
    // so there is nothing to carry. An attribute added between the two calls makes the second
    // fail, giving false.
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    QByteArray names(size, Qt::Uninitialized);
    size = ::flistxattr(from, names.data(), size_t(names.size()));
    if (size < 0)
        return false;
    names.truncate(size);
    // Names come separated by NULs with a final NUL, so split yields a last empty entry, which is
    // skipped.
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        const ssize_t length = ::fgetxattr(from, name.constData(), nullptr, 0);
        if (length < 0)
            return false;
        QByteArray value(length, Qt::Uninitialized);
        if (::fgetxattr(from, name.constData(), value.data(), size_t(value.size())) != length)
            return false;
        if (name == AclName) {
            acl = value;
            continue;
        }
        // A label the system gave the new file already (SELinux, say) needs no setting.
        QByteArray present(length, Qt::Uninitialized);
        if (::fgetxattr(to, name.constData(), present.data(), size_t(present.size())) == length && present == value)
            continue;
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return false;
    }
    return true;
}

enum class Attempt { Done, Failed, NotThisWay };

struct ReplaceOutcome
{
    Attempt attempt;
    QString message;
};

// Writes the new content into a fresh file beside the original, then renames it over the name.
// NotThisWay means this way cannot work here (ownership, attributes, mode, rename permission) and
// rewrite falls back to inPlace; Failed is a read, write or name change that ends the command.
// Both remove the temporary.
ReplaceOutcome tryReplace(const QByteArray& path, int source, const struct stat& st, const Fill& fill)
{
    const QByteArray folder = folderOf(path);
    const QByteArray tempName = besideName(folder, st, Leftover::NewContent);
    Fd temp(createOwn(tempName));
    // Any failure to create the temporary falls back to inPlace with no message.
    if (!temp.valid())
        return {Attempt::NotThisWay, {}};
    auto giveUp = [&](Attempt attempt, const QString& message = {}) {
        temp.reset();
        ::unlink(tempName.constData());
        return ReplaceOutcome{attempt, message};
    };

    struct stat tst;
    if (::fstat(temp.get(), &tst) != 0)
        return giveUp(Attempt::NotThisWay);
    // fchown to another owner, or to a group the user is not in, needs privilege; without the same
    // owner and group the replaced file would change hands, so this way is dropped.
    if ((tst.st_uid != st.st_uid || tst.st_gid != st.st_gid) && ::fchown(temp.get(), st.st_uid, st.st_gid) != 0)
        return giveUp(Attempt::NotThisWay); // another owner or a group we are not in
    QByteArray acl;
    if (!carryAttributes(source, temp.get(), acl))
        return giveUp(Attempt::NotThisWay);

    Sink sink{temp.get()};
    // The fill reads source from offset 0, so its position is reset first whatever earlier reads
    // left.
    if (::lseek(source, 0, SEEK_SET) < 0)
        return giveUp(Attempt::Failed, failed(QStringLiteral("Impossibile leggere il file"), path, errno) + Unchanged);
    // fill returns its own message on a read failure and an empty string otherwise; a failed write
    // shows only in sink.error.
    const QString fillError = fill(source, 0, sink.write());
    if (!fillError.isEmpty())
        return giveUp(Attempt::Failed, fillError + Unchanged);
    if (sink.error)
        return giveUp(Attempt::Failed,
                      failed(QStringLiteral("Impossibile scrivere il file"), path, sink.error) + Unchanged);

    // The final mode only now, just before the name is taken.
    if (::fchmod(temp.get(), st.st_mode & 07777) != 0)
        return giveUp(Attempt::NotThisWay);
    // Set after fchmod: fchmod afterwards would change the group bits this ACL sets.
    if (!acl.isEmpty() && ::fsetxattr(temp.get(), AclName.constData(), acl.constData(), size_t(acl.size()), 0) != 0)
        return giveUp(Attempt::NotThisWay);
    // Flushed before the rename, so the name never comes to name a file whose data has not reached
    // the disk.
    if (::fsync(temp.get()) != 0)
        return giveUp(Attempt::Failed, failed(QStringLiteral("Impossibile scrivere il file"), path, errno) + Unchanged);

    // Whatever took the name meanwhile is not ours to replace.
    struct stat now;
    // lstat, so even a symbolic link now at the name counts as a different file.
    if (::lstat(path.constData(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev)
        return giveUp(Attempt::Failed,
                      QStringLiteral("Il file %1 è stato sostituito da un altro programma durante l'operazione.")
                              .arg(shown(path)) +
                          Unchanged);
    // rename swaps the name in one step; EPERM and EACCES drop this way, and any other errno ends
    // the command.
    if (::rename(tempName.constData(), path.constData()) != 0) {
        if (errno == EPERM || errno == EACCES)
            return giveUp(Attempt::NotThisWay); // a sticky folder, say
        return giveUp(Attempt::Failed,
                      failed(QStringLiteral("Impossibile sostituire il file"), path, errno) + Unchanged);
    }
    // Makes the rename last; the old inode now lives only through open descriptors such as source.
    syncFolder(folder);
    return {Attempt::Done, {}};
}

// Puts the copy's content back over the file: same inode, flushed.
bool putBack(int copy, int target)
{
    // Copies the content after the header to offset 0, then truncates to that length so that no
    // longer tail stays, and flushes.
    qint64 copied = 0;
    return copyAll(copy, CopyHeaderSize, target, 0, copied) && ::ftruncate(target, copied) == 0 &&
           ::fdatasync(target) == 0;
}

// Gives the finished copy the first free one of `names`; false (errno set) when none is.
bool placeCopy(const QByteArray& partial, const QList<QByteArray>& names, QByteArray& placed)
{
    for (const QByteArray& name : names) {
        // RENAME_NOREPLACE never overwrites a copy already there; EEXIST moves on to the next
        // name.
        if (::renameat2(AT_FDCWD, partial.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) == 0) {
            placed = name;
            return true;
        }
        if (errno == EEXIST)
            continue;
        // EINVAL, ENOSYS and ENOTSUP mean the flag itself is refused; any other error ends the
        // search.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return false;
        // A file system that cannot rename without replacing: look first.
        struct stat st;
        if (::lstat(name.constData(), &st) == 0)
            continue;
        if (::rename(partial.constData(), name.constData()) != 0)
            return false;
        placed = name;
        return true;
    }
    // All names taken: EEXIST makes the caller's message say that a file with that name exists.
    errno = EEXIST;
    return false;
}

// Rewrites the same inode. A complete, headed and flushed copy of the old content comes first;
// then the fill reads from that copy, not from source, while it writes over the file from offset
// 0. After success, or a failure that left the file as it was or put it back, the copy is deleted;
// it stays, and is named in the message, only when the file was touched and putBack failed too.
Result inPlace(const QByteArray& path, int source, const struct stat& st, const Fill& fill)
{
    const auto fail = [](const QString& message) { return Result{false, Way::InPlace, message}; };
    // O_NONBLOCK keeps a FIFO put at the name from holding the program; fstat then checks that it
    // is still the inode read.
    Fd target(::open(path.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!target.valid())
        return fail(failed(QStringLiteral("Impossibile scrivere il file"), path, errno) + Unchanged);
    struct stat tst;
    if (::fstat(target.get(), &tst) != 0 || tst.st_ino != st.st_ino || tst.st_dev != st.st_dev)
        return fail(QStringLiteral("Il file %1 è stato sostituito da un altro programma durante l'operazione.")
                        .arg(shown(path)) +
                    Unchanged);

    // The copy of the old content: beside the file when its folder takes new files,
    // else in the program's state folder.
    const QByteArray folder = folderOf(path);
    QByteArray partial, complete, copyFolder;
    if (folderWritable(folder)) {
        copyFolder = folder;
        partial = besideName(folder, st, Leftover::PartialCopy);
        complete = besideName(folder, st, Leftover::CompleteCopy);
    } else {
        copyFolder = stateFolder();
        // makeFolder creates any missing part of the state folder, readable by the owner alone.
        if (!makeFolder(copyFolder))
            return fail(
                failed(QStringLiteral("Impossibile creare la cartella per la copia di sicurezza"), copyFolder, errno) +
                Unchanged);
        partial = stateName(st, Leftover::PartialCopy);
        complete = stateName(st, Leftover::CompleteCopy);
    }

    Fd copy(createOwn(partial));
    if (!copy.valid())
        return fail(failed(QStringLiteral("Impossibile creare la copia di sicurezza del file"), path, errno) +
                    Unchanged);
    // The old content behind the header that tells whose it is.
    qint64 copied = 0;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The content goes at CopyHeaderSize; the header is written afterwards with pwrite at 0, since
    // its size and digest are known only once everything is copied.
    bool copiedAll = copyAll(source, 0, copy.get(), CopyHeaderSize, copied, &hash);
    if (copiedAll) {
        const QByteArray text = headerText(identityOf(source, path, st), copied, hash.result());
        // The header counts only once it and the content are flushed; a copy without a valid
        // header is UnprovenCopy to classify.
        copiedAll = ::pwrite(copy.get(), text.constData(), size_t(text.size()), 0) == CopyHeaderSize &&
                    ::fsync(copy.get()) == 0;
    }
    if (!copiedAll) {
        const int error = errno;
        copy.reset();
        ::unlink(partial.constData());
        return fail(failed(QStringLiteral("Impossibile creare la copia di sicurezza del file"), path, error) +
                    Unchanged);
    }
    // placeCopy may choose a numbered name and stores it in complete, so the later unlink and the
    // message use the name actually taken.
    if (!placeCopy(partial, copyNames(complete), complete)) {
        const int error = errno;
        copy.reset();
        ::unlink(partial.constData());
        return fail(failed(QStringLiteral("Impossibile creare la copia di sicurezza del file"), path, error) +
                    Unchanged);
    }
    // The folder is synced so that the copy's name survives a crash before the file is
    // overwritten.
    syncFolder(copyFolder);

    // From here on the copy is the old content's keeper.
    Sink sink{target.get()};
    QString fillError;
    // copyAll left the copy's position at its end, and pwrite does not move it, so the position is
    // set back to CopyHeaderSize for the fill.
    if (::lseek(copy.get(), CopyHeaderSize, SEEK_SET) < 0)
        fillError = failed(QStringLiteral("Impossibile leggere la copia di sicurezza del file"), path, errno);
    else
        fillError = fill(copy.get(), CopyHeaderSize, sink.write());
    if (fillError.isEmpty() && sink.error)
        fillError = failed(QStringLiteral("Impossibile scrivere il file"), path, sink.error);
    // Truncating to sink.written drops the old tail: a 118-byte file rewritten as 100 bytes would
    // keep its last 18 old bytes without it.
    if (fillError.isEmpty() && (::ftruncate(target.get(), sink.written) != 0 || ::fdatasync(target.get()) != 0))
        fillError = failed(QStringLiteral("Impossibile scrivere il file"), path, errno);

    // Success: the copy is deleted and its folder synced so the removal lasts.
    if (fillError.isEmpty()) {
        copy.reset();
        ::unlink(complete.constData());
        syncFolder(copyFolder);
        return {true, Way::InPlace, {}};
    }
    // sink.written == 0 means nothing reached the file, so it still holds the old content;
    // otherwise putBack restores it from the copy. Either way the copy is no longer needed.
    if (sink.written == 0 || putBack(copy.get(), target.get())) {
        copy.reset();
        ::unlink(complete.constData());
        return fail(fillError + Unchanged);
    }
    // The file was partly overwritten and putBack failed: the copy is the only whole old content
    // and stays for findLeftovers and restore.
    return fail(fillError + QStringLiteral(" Il contenuto precedente del file è conservato in %1; scegliendo di nuovo "
                                           "il file sarà possibile ripristinarlo.")
                                .arg(shown(complete)));
}

// A leftover counts only when lstat shows a regular file (not a link), writable by neither group
// nor others, owned by this user, root or the file's owner; anything else at these names is
// ignored.
bool trusted(const struct stat& leftover, const struct stat& file)
{
    const uid_t me = ::geteuid();
    return S_ISREG(leftover.st_mode) && (leftover.st_mode & 022) == 0 &&
           (leftover.st_uid == me || leftover.st_uid == 0 || leftover.st_uid == file.st_uid);
}

// What a complete copy found under one of the file's names proves about itself.
Leftover::Kind classify(const QByteArray& copyPath, const QByteArray& path, const struct stat& st)
{
    // O_NOFOLLOW refuses a link at the copy's name; a copy that cannot be opened reads as an
    // invalid header.
    Fd copy(::open(copyPath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const CopyHeader header = copy.valid() ? readHeader(copy.get()) : CopyHeader();
    if (!header.valid)
        return Leftover::UnprovenCopy; // an older program's copy, or damaged
    Fd file(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // file is -1 when the file cannot be read; identityOf then finds the birth time by name and
    // gets no generation.
    const Match match = compare(header.id, identityOf(file.get(), path, st));
    if (match == Match::Other)
        return Leftover::ForeignCopy;
    // A run killed before it wrote anything left the file as the copy keeps it.
    QByteArray digest;
    qint64 size = 0;
    // StaleCopy when the file still holds exactly the recorded size and digest; this is checked
    // before the identity proof counts, so a copy whose match is Unknown can also be stale.
    if (file.valid() && st.st_size == header.size && digestOf(file.get(), 0, digest, size) &&
        size == header.size && digest == header.digest)
        return Leftover::StaleCopy;
    return match == Match::Same ? Leftover::CompleteCopy : Leftover::UnprovenCopy;
}

} // namespace

// Gives the Italian reason for an errno value; a value not listed gives its number, so 999 gives
// "errore di sistema numero 999".
QString reasonFor(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("permesso negato");
    case ENOSPC:
        return QStringLiteral("spazio esaurito sul disco");
    case EDQUOT:
        return QStringLiteral("quota del disco superata");
    case EFBIG:
        return QStringLiteral("superata la dimensione massima consentita per un file");
    case EROFS:
        return QStringLiteral("il disco è in sola lettura");
    case ENOENT:
        return QStringLiteral("il file non esiste");
    case ENOTDIR:
        return QStringLiteral("una parte del percorso non è una cartella");
    case EISDIR:
        return QStringLiteral("è una cartella");
    case EIO:
        return QStringLiteral("errore di lettura o scrittura sul disco");
    case ENAMETOOLONG:
        return QStringLiteral("nome troppo lungo");
    case ELOOP:
        return QStringLiteral("troppi collegamenti simbolici");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("troppi file aperti");
    case ETXTBSY:
    case EBUSY:
        return QStringLiteral("il file è in uso");
    case ENOMEM:
        return QStringLiteral("memoria insufficiente");
    case EEXIST:
        return QStringLiteral("esiste già un file con quel nome");
    case EXDEV:
        return QStringLiteral("i due file sono su dischi diversi");
    case ENOTSUP:
        return QStringLiteral("operazione non supportata dal file system");
    case ESTALE:
        return QStringLiteral("il file non è più disponibile sul disco di rete");
    case EAGAIN:
        return QStringLiteral("il file è bloccato da un altro programma");
    case EINVAL:
        return QStringLiteral("operazione non valida per questo file");
    default:
        return QStringLiteral("errore di sistema numero %1").arg(error);
    }
}

// decodeName turns the file system's bytes into text; the quotes show where the path begins and
// ends in a message.
QString shown(const QByteArray& path)
{
    return QStringLiteral("\"%1\"").arg(QFile::decodeName(path));
}

// XDG_STATE_HOME counts only when set to an absolute path; else HOME is used, so HOME=/home/u
// gives "/home/u/.local/state/pravento".
QByteArray stateFolder()
{
    QByteArray base = qgetenv("XDG_STATE_HOME");
    if (base.isEmpty() || !base.startsWith('/'))
        base = qgetenv("HOME") + "/.local/state";
    return base + "/pravento";
}

// source is a read descriptor of the file at path; fstat on it gives the identity that tryReplace
// and inPlace check the name against, and lstat on path tells whether the name itself is a link.
Result rewrite(const QByteArray& path, int source, const Fill& fill)
{
    struct stat st, link;
    if (::fstat(source, &st) != 0 || ::lstat(path.constData(), &link) != 0)
        return {false, Way::Replace, failed(QStringLiteral("Impossibile leggere il file"), path, errno) + Unchanged};
    // The file's own protection counts: a read-only file is not replaced behind its back.
    if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0)
        return {false, Way::Replace, failed(QStringLiteral("Impossibile scrivere il file"), path, errno) + Unchanged};
    // A second name (hard or symbolic link) would keep the old content after a rename.
    if (st.st_nlink == 1 && S_ISREG(link.st_mode) && folderWritable(folderOf(path))) {
        // Only Failed stops here; NotThisWay, like any condition above that does not hold, leads
        // to inPlace.
        const ReplaceOutcome outcome = tryReplace(path, source, st, fill);
        if (outcome.attempt == Attempt::Done)
            return {};
        if (outcome.attempt == Attempt::Failed)
            return {false, Way::Replace, outcome.message};
    }
    return inPlace(path, source, st, fill);
}

// Skips the replace way entirely, so the inode and every name of the file are kept.
Result rewriteInPlace(const QByteArray& path, int source, const Fill& fill)
{
    struct stat st;
    if (::fstat(source, &st) != 0)
        return {false, Way::InPlace, failed(QStringLiteral("Impossibile leggere il file"), path, errno) + Unchanged};
    return inPlace(path, source, st, fill);
}

// For a path that does not exist. With O_TMPFILE the content goes into an unnamed file that gets
// the name only after fsync, so the name never shows a half-written file; where O_TMPFILE is
// refused (EOPNOTSUPP, EISDIR, EINVAL), an O_EXCL file is created under the name and unlinked on
// failure.
Result createNew(const QByteArray& path, const Fill& fill)
{
    const auto fail = [&](const QString& what, int error) {
        QString reason = reasonFor(error);
        // The file is new, so ENOENT here means a missing folder.
        if (error == ENOENT)
            reason = QStringLiteral("la cartella non esiste");
        return Result{false, Way::Replace, QStringLiteral("%1 %2: %3.").arg(what, shown(path), reason)};
    };
    const QByteArray folder = folderOf(path);
    // The mode is the one any new file gets here (0666 less the umask).
    Fd fd(::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    const bool unnamed = fd.valid();
    if (!unnamed) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return fail(QStringLiteral("Impossibile creare il file"), errno);
        fd.reset(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
        if (!fd.valid())
            return fail(QStringLiteral("Impossibile creare il file"), errno);
    }
    Sink sink{fd.get()};
    // There is no old content, so fill gets -1 as its source.
    QString error = fill(-1, 0, sink.write());
    if (error.isEmpty() && sink.error)
        error = failed(QStringLiteral("Impossibile scrivere il file"), path, sink.error);
    if (error.isEmpty() && ::fsync(fd.get()) != 0)
        error = failed(QStringLiteral("Impossibile scrivere il file"), path, errno);
    if (error.isEmpty() && unnamed) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd.get());
        // The /proc link is tried first, linkat with AT_EMPTY_PATH second; linkat fails with
        // EEXIST instead of replacing a name taken meanwhile.
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) != 0 &&
            ::linkat(fd.get(), "", AT_FDCWD, path.constData(), AT_EMPTY_PATH) != 0)
            error = failed(QStringLiteral("Impossibile creare il file"), path, errno);
    }
    if (!error.isEmpty()) {
        fd.reset();
        // An unnamed file disappears when closed; only a named one needs unlinking.
        if (!unnamed)
            ::unlink(path.constData());
        return {false, Way::Replace, error + QStringLiteral(" Il file non è stato creato.")};
    }
    fd.reset();
    syncFolder(folder);
    return {};
}

namespace {

// Describes what a non-regular file is, for the refusal message.
QString kindOf(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return QStringLiteral("è una cartella");
    case S_IFIFO:
        return QStringLiteral("è una pipe con nome (FIFO)");
    case S_IFCHR:
        return QStringLiteral("è un dispositivo a caratteri");
    case S_IFBLK:
        return QStringLiteral("è un dispositivo a blocchi");
    case S_IFSOCK:
        return QStringLiteral("è un socket");
    default:
        return QStringLiteral("non è un file ordinario");
    }
}

} // namespace

// Follows a symbolic link to its target, creates a missing file through createNew, refuses
// anything that is not a regular file, and rewrites an existing one through rewrite; written, when
// given, receives the path actually written.
Result writeWhole(const QByteArray& path, const Fill& fill, QByteArray* written)
{
    QByteArray target = path;
    const auto refuse = [&](const QString& why) {
        return Result{false, Way::Replace,
                      QStringLiteral("Impossibile scrivere il file %1: %2. Si può scrivere solo in un file ordinario.")
                          .arg(shown(target), why)};
    };
    struct stat st;
    if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Followed as editors do: the file the link names is written and the link stays.
        char* real = ::realpath(path.constData(), nullptr);
        if (!real)
            return refuse(errno == ENOENT ? QStringLiteral("è un collegamento simbolico a un file che non esiste")
                                          : QStringLiteral("è un collegamento simbolico che non si può seguire (%1)")
                                                .arg(reasonFor(errno)));
        target = real;
        std::free(real);
    }
    if (written)
        *written = target;
    if (::stat(target.constData(), &st) != 0) {
        if (errno == ENOENT)
            return createNew(target, fill);
        return {false, Way::Replace, failed(QStringLiteral("Impossibile scrivere il file"), target, errno)};
    }
    if (!S_ISREG(st.st_mode))
        return refuse(kindOf(st.st_mode));
    // Opened without blocking and checked again on the descriptor: a FIFO put in its
    // place meanwhile neither holds the program nor gets written.
    Fd source(::open(target.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!source.valid())
        return {false, Way::Replace,
                failed(QStringLiteral("Impossibile leggere il file"), target, errno) + Unchanged};
    if (::fstat(source.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(kindOf(st.st_mode));
    return rewrite(target, source.get(), fill);
}

// Looks only at fixed names derived from the file's device and inode, beside it and in the state
// folder: complete-copy names are classified, while partial copies and replace temporaries are
// listed as found. An empty, missing or non-regular path yields an empty list.
QList<Leftover> findLeftovers(const QByteArray& path)
{
    QList<Leftover> found;
    struct stat st;
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return found;
    const QByteArray folder = folderOf(path);
    // stat follows links, so the names come from the inode of the file the path leads to.
    const QList<QByteArray> copies =
        copyNames(besideName(folder, st, Leftover::CompleteCopy)) + copyNames(stateName(st, Leftover::CompleteCopy));
    for (const QByteArray& name : copies) {
        struct stat lst;
        if (::lstat(name.constData(), &lst) == 0 && trusted(lst, st))
            found.append({classify(name, path, st), name});
    }
    // Complete copies of this file first: they are what the user may need.
    std::stable_sort(found.begin(), found.end(), [](const Leftover& a, const Leftover& b) {
        // The comparator weighs only whether a kind is CompleteCopy, so stable_sort keeps name
        // order within each group.
        return (a.kind == Leftover::CompleteCopy) > (b.kind == Leftover::CompleteCopy);
    });
    for (const Leftover::Kind kind : {Leftover::PartialCopy, Leftover::NewContent}) {
        QList<QByteArray> names{besideName(folder, st, kind)};
        // tryReplace creates NewContent only beside the file, so the state folder is not searched
        // for it.
        if (kind != Leftover::NewContent)
            names.append(stateName(st, kind));
        for (const QByteArray& name : names) {
            struct stat lst;
            if (::lstat(name.constData(), &lst) == 0 && trusted(lst, st))
                found.append({kind, name});
        }
    }
    return found;
}

// Refuses a copy whose header does not prove the same file (Match::Same) or whose content no
// longer has its recorded size and digest; the copy is deleted only after putBack succeeds.
Result restore(const QByteArray& path, const Leftover& leftover)
{
    const auto fail = [](const QString& message) { return Result{false, Way::InPlace, message}; };
    // O_NOFOLLOW refuses a symbolic link at the copy's name.
    Fd copy(::open(leftover.path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!copy.valid())
        return fail(failed(QStringLiteral("Impossibile leggere la copia"), leftover.path, errno));
    Fd target(::open(path.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!target.valid())
        return fail(failed(QStringLiteral("Impossibile scrivere il file"), path, errno));
    struct stat st;
    if (::fstat(target.get(), &st) != 0)
        return fail(failed(QStringLiteral("Impossibile scrivere il file"), path, errno));
    const CopyHeader header = readHeader(copy.get());
    if (!header.valid || compare(header.id, identityOf(target.get(), path, st)) != Match::Same)
        return fail(QStringLiteral("La copia %1 non risulta appartenere al file %2: non viene usata per ripristinarlo.")
                        .arg(shown(leftover.path), shown(path)));
    QByteArray digest;
    qint64 size = 0;
    if (!digestOf(copy.get(), CopyHeaderSize, digest, size))
        return fail(failed(QStringLiteral("Impossibile leggere la copia"), leftover.path, errno));
    if (size != header.size || digest != header.digest)
        return fail(QStringLiteral("La copia %1 è danneggiata (non è più il contenuto che vi era stato scritto): "
                                   "il file %2 non è stato ripristinato.")
                        .arg(shown(leftover.path), shown(path)));
    if (!putBack(copy.get(), target.get()))
        return fail(failed(QStringLiteral("Impossibile ripristinare il file"), path, errno) +
                    QStringLiteral(" La copia %1 resta dov'è.").arg(shown(leftover.path)));
    copy.reset();
    ::unlink(leftover.path.constData());
    syncFolder(folderOf(leftover.path));
    return {true, Way::InPlace, {}};
}

// Builds a copy header for content from fd's identity; an empty result means fstat failed. With an
// empty path, identityOf relies on fd alone.
QByteArray copyHeader(int fd, QByteArrayView content)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return {};
    return headerText(identityOf(fd, {}, st), content.size(),
                      QCryptographicHash::hash(content, QCryptographicHash::Sha256));
}

Result remove(const Leftover& leftover)
{
    // A copy already gone (ENOENT) counts as removed.
    if (::unlink(leftover.path.constData()) != 0 && errno != ENOENT)
        return {false, Way::Replace, failed(QStringLiteral("Impossibile eliminare il file"), leftover.path, errno)};
    return {};
}

} // namespace SafeRewrite
