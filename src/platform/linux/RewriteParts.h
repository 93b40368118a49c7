#pragma once

// The parts the safe rewrite of a file is made of (see platform/SafeRewrite.h), shared by
// the files that make it up.

#include "platform/FileDescriptor.h"
#include "platform/SafeRewrite.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/stat.h>

class Sha256;

namespace SafeRewrite {

constexpr qsizetype CopyBlock = 1 << 20;

inline QByteArray hex(quint64 value)
{
    return QByteArray::number(value, 16);
}

// --- The identity header a copy of the old content starts with.

// What tells one file from another that later gets its inode number.
struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool hasBirth = false;
    qint64 birthSeconds = 0;
    quint32 birthNanoseconds = 0;
    bool hasGeneration = false;
    quint32 generation = 0;
};

// `fd` may be -1 (a file we may not read): the birth time is then looked up by name.
Identity identityOf(int fd, const QByteArray& path, const struct stat& st);
QByteArray headerText(const Identity& id, qint64 size, const QByteArray& digest);

struct CopyHeader
{
    bool valid = false;
    Identity id;
    qint64 size = 0;
    QByteArray digest;
};
CopyHeader readHeader(int fd);

enum class Match { Same, Other, Unknown };
// The same file only when device and inode agree and so does at least one of birth time
// and generation; an inode number alone proves nothing once files are deleted and made.
Match compare(const Identity& recorded, const Identity& now);

// SHA-256 of `fd` from `start` to its end; false on a read error.
bool digestOf(int fd, qint64 start, QByteArray& digest, qint64& size);

// --- Where temporary files and copies go, and the file operations on them.

QByteArray folderOf(const QByteArray& path);
// Beside the file: ".pravento-<inode>.nuovo"; in the state folder, where files of
// several disks meet: ".pravento-<device>-<inode>.copia". Short whatever the file's name.
QByteArray besideName(const QByteArray& folder, const struct stat& st, Leftover::Kind kind);
QByteArray stateName(const struct stat& st, Leftover::Kind kind);
// The names a complete copy may take, the first free one in order: an older copy under
// the first name (of this file, or of a file that had the same inode) stays as it is.
QList<QByteArray> copyNames(const QByteArray& first);

// Copies `from` from offset `fromStart` to its end into `to` at `toStart`, feeding `hash`
// when given; false with errno set on failure.
bool copyAll(int from, qint64 fromStart, int to, qint64 toStart, qint64& copied, Sha256* hash = nullptr);
// Puts the copy's content back over the file: same inode, flushed.
bool putBack(int copy, int target);

void syncFolder(const QByteArray& folder);
// Creates the folder and any missing parent, each readable by the owner alone.
bool makeFolder(const QByteArray& folder);
bool folderWritable(const QByteArray& folder);
// Creates a program file readable by its owner alone; a stale one of ours (an
// incomplete temporary, never anyone's only copy) is replaced.
int createOwn(const QByteArray& name);

QString failed(const QString& what, const QByteArray& path, int error);
inline const QString Unchanged = QStringLiteral(" Il file non è stato modificato.");

// The writer handed to a Fill: counts what it wrote and keeps the first error.
struct Sink
{
    int fd;
    qint64 written = 0;
    int error = 0;
    Write write();
};

// --- Extended attributes.

// Extended attributes of `from` set on `to`, except the access ACL, which is handed
// back: it also sets the mode, so it goes on last. False when one cannot be carried.
bool carryAttributes(int from, int to, QByteArray& acl);
bool setAcl(int fd, const QByteArray& acl);

} // namespace SafeRewrite
