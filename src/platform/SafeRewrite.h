#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Rewrites a user's file so that, whatever happens, it holds either all of its old
// content or all of the new, and keeps its identity: every name (hard link) of it, its
// owner, group, mode, ACL entries and extended attributes.
//
// Two ways, chosen per file:
// - replace: the new content goes to a temporary file beside the original, which takes
//   the original's owner, group, mode, ACL and attributes and, once complete and on
//   the disk, is renamed over it. Chosen only when nothing is lost by it: one link,
//   not a symbolic link, a writable folder, and all of that metadata carried over;
// - in place: a complete copy of the old content is written and flushed first, then
//   the new content is written over the original inode and flushed, then the copy is
//   removed. A failure on the way puts the old content back from the copy.
//
// Temporary files and copies are created readable by their owner alone and carry
// short names made from the file's inode, so that a leftover of an interrupted run is
// found when the file is chosen again (findLeftovers). An inode number is reused once
// its file is deleted, so a copy begins with a header that records the file it belongs
// to (device, inode, birth time and generation, where the file system keeps them) and
// the size and SHA-256 digest of the content it keeps: only a copy that proves it
// belongs to the file is ever put back over it. A copy goes beside the file, or into
// the program's own state folder when the file's folder is read-only; an older copy
// already there is never replaced (the next copy takes the name .2.copia, ...).
//
// Paths are the file system's own bytes, so that any name works.
namespace SafeRewrite {

enum class Way { Replace, InPlace };

// Writes bytes to the new content; false on failure (errno tells why).
using Write = std::function<bool(const char* data, qsizetype size)>;
// Produces the new content: reads the old content from `source` (with FileIo, see
// platform/FileDescriptor.h), where it begins at offset `start` and goes on to the end,
// and writes through `write`. Returns an empty string, or its own failure message. A new
// file has no old content: `source` is -1.
using Fill = std::function<QString(int source, qint64 start, const Write& write)>;

struct Result
{
    bool ok = true;
    Way way = Way::Replace;
    QString message; // why it failed, in Italian; empty on success
};

// `source` is an open read-only descriptor of the file at `path`.
Result rewrite(const QByteArray& path, int source, const Fill& fill);

// Forces the in-place way (the tests use it on files that would be replaced).
Result rewriteInPlace(const QByteArray& path, int source, const Fill& fill);

// Creates the file at `path`, which does not exist yet: the content goes to an unnamed
// file in the folder that takes the name only once complete and on the disk (where the
// file system has no unnamed files, to the new file itself, removed again on a failure).
// Whatever took the name meanwhile is not replaced.
Result createNew(const QByteArray& path, const Fill& fill);

// Writes a whole file as editors save one: a new file, or an existing regular file
// rewritten keeping its identity (rewrite). A symbolic link is followed to the file it
// names, which `written` then tells (otherwise `written` is `path`). Anything else (a
// folder, FIFO, device, socket, a link to nothing) is refused, saying what it is.
Result writeWhole(const QByteArray& path, const Fill& fill, QByteArray* written = nullptr);

struct Leftover
{
    enum Kind {
        NewContent,   // a replacement that never took the file's name: not needed
        PartialCopy,  // an unfinished copy of the old content: not needed
        CompleteCopy, // the whole old content of this file, which may be half rewritten
        StaleCopy,    // a copy of the file's content as it still is: not needed
        ForeignCopy,  // the old content of another file, gone, that had the same inode
        UnprovenCopy, // a copy that cannot show which file it belongs to (no header, or
                      // neither birth time nor generation to compare, and a changed file)
    };
    Kind kind = NewContent;
    QByteArray path;
};

// Leftovers of interrupted runs found under the names the file at `path` gives them,
// each told by what it proves about itself.
QList<Leftover> findLeftovers(const QByteArray& path);
// Writes a complete copy back over the file, in place and flushed, then removes it;
// refused unless the copy proves it belongs to the file and is whole.
Result restore(const QByteArray& path, const Leftover& leftover);
Result remove(const Leftover& leftover);

// The header a copy of the file open as `fd` starts with, when it keeps `content`.
QByteArray copyHeader(int fd, QByteArrayView content);
constexpr qint64 CopyHeaderSize = 256;

// Where copies go when the file's folder is read-only: $XDG_STATE_HOME/pravento
// (~/.local/state/pravento).
QByteArray stateFolder();

// The reason for an errno value, in Italian.
QString reasonFor(int error);
// A path as shown in messages.
QString shown(const QByteArray& path);

} // namespace SafeRewrite
