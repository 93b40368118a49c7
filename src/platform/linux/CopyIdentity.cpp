/*
 * Records and checks the identity of a file that a copy was taken from, and writes and reads the
 * header each copy carries. identityOf() gathers device and inode, plus birth time and generation
 * where the system gives them. headerText() writes these, with the size and SHA-256 digest, into
 * one fixed-size line, and readHeader() parses that line back. compare() decides whether a
 * recorded identity still names the same file. digestOf() and copyHeader() compute the digest from
 * a descriptor or from content in memory.
 */
#include "platform/linux/RewriteParts.h"

#include "platform/linux/Sha256.h"

#include <QCryptographicHash>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

namespace SafeRewrite {

namespace {

// Every header starts with this text followed by a space; readHeader refuses any other start.
const QByteArray CopyMagic = "PRAVENTO-COPIA 1";

} // namespace

Identity identityOf(int fd, const QByteArray& path, const struct stat& st)
{
    Identity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    struct statx sx;
    // With a descriptor, statx on the empty path with AT_EMPTY_PATH asks about the open file
    // itself. Without one, the path is looked up from the current folder.
    const int found = fd >= 0 ? ::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx)
                              : ::statx(AT_FDCWD, path.constData(), 0, STATX_BTIME, &sx);
    // The birth time counts only when statx succeeded and also reported it in stx_mask, since some
    // file systems do not keep it.
    if (found == 0 && (sx.stx_mask & STATX_BTIME)) {
        id.hasBirth = true;
        id.birthSeconds = sx.stx_btime.tv_sec;
        id.birthNanoseconds = sx.stx_btime.tv_nsec;
    }
    int generation = 0;
    // The generation needs an open descriptor. Without one, or where the file system refuses the
    // ioctl, it stays unset.
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) {
        id.hasGeneration = true;
        id.generation = quint32(generation);
    }
    return id;
}

QByteArray headerText(const Identity& id, qint64 size, const QByteArray& digest)
{
    // A birth time or generation that is not known is written as "-".
    QByteArray h = CopyMagic + " dev=" + hex(id.device) + " ino=" + hex(id.inode) + " nascita="
                   + (id.hasBirth ? QByteArray::number(id.birthSeconds) + '.' + QByteArray::number(id.birthNanoseconds)
                                  : QByteArray("-"))
                   + " gen=" + (id.hasGeneration ? hex(id.generation) : QByteArray("-"))
                   + " dim=" + QByteArray::number(size) + " sha256=" + digest.toHex();
    // Padded with spaces to one byte short of CopyHeaderSize; the newline then completes the line,
    // so the content starts at a fixed offset.
    h = h.leftJustified(CopyHeaderSize - 1, ' ');
    h += '\n';
    return h;
}

CopyHeader readHeader(int fd)
{
    QByteArray text(CopyHeaderSize, Qt::Uninitialized);
    if (FileIo::readAt(fd, text.data(), text.size(), 0) != CopyHeaderSize || !text.startsWith(CopyMagic + ' ')
        || !text.endsWith('\n'))
        return {};
    CopyHeader h;
    int fields = 0;
    // simplified() removes the padding spaces and the newline, which leaves key=value fields
    // separated by single spaces.
    for (const QByteArray& field : text.mid(CopyMagic.size()).simplified().split(' ')) {
        const qsizetype eq = field.indexOf('=');
        const QByteArray key = field.left(eq), value = field.mid(eq + 1);
        bool ok = value == "-";
        if (key == "dev")
            h.id.device = value.toULongLong(&ok, 16);
        else if (key == "ino")
            h.id.inode = value.toULongLong(&ok, 16);
        else if (key == "nascita" && value != "-") {
            const QList<QByteArray> parts = value.split('.');
            bool nsOk = false;
            h.id.birthSeconds = parts.value(0).toLongLong(&ok);
            h.id.birthNanoseconds = parts.value(1).toUInt(&nsOk);
            // The birth time must be exactly seconds '.' nanoseconds, and both parts must be
            // numbers.
            ok = ok && nsOk && parts.size() == 2;
            h.id.hasBirth = true;
        } else if (key == "gen" && value != "-") {
            h.id.generation = value.toUInt(&ok, 16);
            h.id.hasGeneration = true;
        } else if (key == "dim")
            h.size = value.toLongLong(&ok);
        else if (key == "sha256") {
            h.digest = QByteArray::fromHex(value);
            // A SHA-256 digest is 32 bytes, which is 64 hex digits in the text.
            ok = h.digest.size() == 32;
        } else
            continue; // a field a later version added
        if (!ok)
            return {};
        ++fields;
    }
    // Valid only when six known fields were read and each one parsed.
    h.valid = fields == 6;
    return h;
}

// The same file only when device and inode agree and so does at least one of birth time
// and generation; an inode number alone proves nothing once files are deleted and made.
Match compare(const Identity& recorded, const Identity& now)
{
    // A different device or inode means a different file outright.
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
    // Unknown when device and inode agree but the two sides share no birth time or generation to
    // compare.
    return compared ? Match::Same : Match::Unknown;
}

// Hashes everything from offset `start` to the end of the file using positioned reads, so the
// descriptor's own offset is left untouched. `size` receives the number of bytes hashed.
bool digestOf(int fd, qint64 start, QByteArray& digest, qint64& size)
{
    Sha256 hash;
    QByteArray block(CopyBlock, Qt::Uninitialized);
    size = 0;
    for (;;) {
        const qsizetype n = FileIo::readAt(fd, block.data(), block.size(), start + size);
        // A read error fails the whole digest. A short read is simply followed by another read at
        // the new offset.
        if (n < 0)
            return false;
        if (n == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), n));
        size += n;
    }
    digest = hash.result();
    return !digest.isEmpty();
}

// Builds the header for content about to be written through fd, taking the identity from the open
// file. An empty result means fstat failed.
QByteArray copyHeader(int fd, QByteArrayView content)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return {};
    return headerText(identityOf(fd, {}, st), content.size(),
                      QCryptographicHash::hash(content, QCryptographicHash::Sha256));
}

} // namespace SafeRewrite
