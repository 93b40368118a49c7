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
// recognised when the file is chosen again (findLeftovers). A copy goes beside the
// file, or into the program's own state folder when the file's folder is read-only.
//
// Paths are the file system's own bytes, so that any name works.
namespace SafeRewrite {

enum class Way { Replace, InPlace };

// Writes bytes to the new content; false on failure (errno tells why).
using Write = std::function<bool(const char* data, qsizetype size)>;
// Produces the new content: reads the old content from `source` (a descriptor at offset
// 0) and writes through `write`. Returns an empty string, or its own failure message.
using Fill = std::function<QString(int source, const Write& write)>;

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

struct Leftover
{
    enum Kind {
        NewContent,   // a replacement that never took the file's name: not needed
        PartialCopy,  // an unfinished copy of the old content: not needed
        CompleteCopy, // the whole old content of a file that may be half rewritten
    };
    Kind kind = NewContent;
    QByteArray path;
};

// Leftovers of interrupted runs that belong to the file at `path`.
QList<Leftover> findLeftovers(const QByteArray& path);
// Writes a complete copy back over the file, in place and flushed, then removes it.
Result restore(const QByteArray& path, const Leftover& leftover);
Result remove(const Leftover& leftover);

// Where copies go when the file's folder is read-only: $XDG_STATE_HOME/pravento
// (~/.local/state/pravento).
QByteArray stateFolder();

// The reason for an errno value, in Italian.
QString reasonFor(int error);
// A path as shown in messages.
QString shown(const QByteArray& path);

} // namespace SafeRewrite
