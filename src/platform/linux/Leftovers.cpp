/*
 * Finds the copies that an interrupted rewrite of a file left beside it or in a state location,
 * and lets the caller put a complete copy back or delete any leftover. A leftover is accepted only
 * as a regular file that only the user, root or the file's owner could have written. Copies are
 * classified by their header against the file's identity and contents, and complete copies are
 * listed first. restore() reopens the copy and checks its header, identity and digest again before
 * writing it back and deleting it.
 */
#include "platform/linux/RewriteParts.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeRewrite {

namespace {

// A leftover counts only as a regular file (by lstat, so a link is not followed) that neither its
// group nor others can write, owned by the effective user, root, or the file's owner.
bool trusted(const struct stat& leftover, const struct stat& file)
{
    const uid_t me = ::geteuid();
    return S_ISREG(leftover.st_mode) && (leftover.st_mode & 022) == 0
           && (leftover.st_uid == me || leftover.st_uid == 0 || leftover.st_uid == file.st_uid);
}

// What a complete copy found under one of the file's names proves about itself.
Leftover::Kind classify(const QByteArray& copyPath, const QByteArray& path, const struct stat& st)
{
    // O_NOFOLLOW refuses a link put in place of the copy, and O_NONBLOCK keeps the open of a FIFO
    // from hanging.
    FileDescriptor copy(::open(copyPath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const CopyHeader header = copy.valid() ? readHeader(copy.get()) : CopyHeader();
    if (!header.valid)
        return Leftover::UnprovenCopy; // an older program's copy, or damaged
    FileDescriptor file(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const Match match = compare(header.id, identityOf(file.get(), path, st));
    // A copy whose recorded identity belongs to another file is ForeignCopy, even if its contents
    // match.
    if (match == Match::Other)
        return Leftover::ForeignCopy;
    // A run killed before it wrote anything left the file as the copy keeps it.
    QByteArray digest;
    qint64 size = 0;
    // When the file still has the copy's size and digest, read from offset 0, the rewrite never
    // changed it, and the copy is only stale.
    if (file.valid() && st.st_size == header.size && digestOf(file.get(), 0, digest, size) && size == header.size
        && digest == header.digest)
        return Leftover::StaleCopy;
    // Any identity match weaker than Same leaves the copy unproven.
    return match == Match::Same ? Leftover::CompleteCopy : Leftover::UnprovenCopy;
}

} // namespace

QList<Leftover> findLeftovers(const QByteArray& path)
{
    QList<Leftover> found;
    struct stat st;
    // An empty path, a missing file or anything but a regular file gives an empty list.
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return found;
    const QByteArray folder = folderOf(path);
    // Copy names are looked up in both places, beside the file and in the state location.
    const QList<QByteArray> copies = copyNames(besideName(folder, st, Leftover::CompleteCopy))
                                     + copyNames(stateName(st, Leftover::CompleteCopy));
    for (const QByteArray& name : copies) {
        struct stat lst;
        if (::lstat(name.constData(), &lst) == 0 && trusted(lst, st))
            found.append({classify(name, path, st), name});
    }
    // Complete copies of this file first: they are what the user may need.
    std::stable_sort(found.begin(), found.end(), [](const Leftover& a, const Leftover& b) {
        // true > false sorts complete copies first, and the stable sort keeps the found order
        // among the rest.
        return (a.kind == Leftover::CompleteCopy) > (b.kind == Leftover::CompleteCopy);
    });
    // Partial copies and new content follow; their kind comes from their name, and their contents
    // are not read.
    for (const Leftover::Kind kind : {Leftover::PartialCopy, Leftover::NewContent}) {
        QList<QByteArray> names{besideName(folder, st, kind)};
        // New content is looked for only beside the file.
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

Result restore(const QByteArray& path, const Leftover& leftover)
{
    const auto fail = [](const QString& message) { return Result{false, Way::InPlace, message}; };
    FileDescriptor copy(::open(leftover.path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!copy.valid())
        return fail(failed(QStringLiteral("Impossibile leggere la copia"), leftover.path, errno));
    // The target is opened without O_TRUNC, and its identity is taken from the open descriptor, so
    // the checks apply to the very file that will be overwritten in place.
    FileDescriptor target(::open(path.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!target.valid())
        return fail(failed(QStringLiteral("Impossibile scrivere il file"), path, errno));
    struct stat st;
    if (::fstat(target.get(), &st) != 0)
        return fail(failed(QStringLiteral("Impossibile scrivere il file"), path, errno));
    const CopyHeader header = readHeader(copy.get());
    // A copy is used only when its header is valid and its identity is Same as the target's;
    // Unproven and Foreign copies are refused.
    if (!header.valid || compare(header.id, identityOf(target.get(), path, st)) != Match::Same)
        return fail(QStringLiteral("La copia %1 non risulta appartenere al file %2: non viene usata per ripristinarlo.")
                        .arg(shown(leftover.path), shown(path)));
    QByteArray digest;
    qint64 size = 0;
    // The digest covers the copy from the end of its header, so it compares the contents only.
    if (!digestOf(copy.get(), CopyHeaderSize, digest, size))
        return fail(failed(QStringLiteral("Impossibile leggere la copia"), leftover.path, errno));
    if (size != header.size || digest != header.digest)
        return fail(QStringLiteral("La copia %1 è danneggiata (non è più il contenuto che vi era stato scritto): "
                                   "il file %2 non è stato ripristinato.")
                        .arg(shown(leftover.path), shown(path)));
    // If putting the contents back fails, the copy is kept so that nothing is lost.
    if (!putBack(copy.get(), target.get()))
        return fail(failed(QStringLiteral("Impossibile ripristinare il file"), path, errno)
                    + QStringLiteral(" La copia %1 resta dov'è.").arg(shown(leftover.path)));
    // The copy is closed before it is unlinked, and the folder is synced so that the removal
    // survives a crash.
    copy.reset();
    ::unlink(leftover.path.constData());
    syncFolder(folderOf(leftover.path));
    return {true, Way::InPlace, {}};
}

Result remove(const Leftover& leftover)
{
    // A leftover that is already gone counts as removed.
    if (::unlink(leftover.path.constData()) != 0 && errno != ENOENT)
        return {false, Way::Replace, failed(QStringLiteral("Impossibile eliminare il file"), leftover.path, errno)};
    return {};
}

} // namespace SafeRewrite
