/*
 * Rewrites a file through the caller's Fill, preferably by writing a private temporary beside the
 * file and renaming it over the original, otherwise in place after keeping the old content in a
 * copy that starts with an identity header. rewrite picks the way. tryReplace answers NotThisWay
 * to fall back to inPlace and Failed to stop. inPlace deletes the copy once the new content is
 * written and flushed; if writing fails it tries to put the old content back, and otherwise keeps
 * the copy and names it in the message.
 */
#include "platform/linux/RewriteParts.h"

#include "platform/linux/Sha256.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeRewrite {

namespace {

// NotThisWay means the replace route cannot keep the owner, attributes or mode, or cannot take the
// name; rewrite then goes in place. Failed stops with a message.
enum class Attempt { Done, Failed, NotThisWay };

struct ReplaceOutcome
{
    Attempt attempt;
    QString message;
};

ReplaceOutcome tryReplace(const QByteArray& path, int source, const struct stat& st, const Fill& fill)
{
    const QByteArray folder = folderOf(path);
    const QByteArray tempName = besideName(folder, st, Leftover::NewContent);
    FileDescriptor temp(createOwn(tempName));
    if (!temp.valid())
        return {Attempt::NotThisWay, {}};
    // Each exit after creation closes and removes the temporary, so a failed attempt leaves the
    // original as the only file.
    auto giveUp = [&](Attempt attempt, const QString& message = {}) {
        temp.reset();
        ::unlink(tempName.constData());
        return ReplaceOutcome{attempt, message};
    };

    struct stat tst;
    if (::fstat(temp.get(), &tst) != 0)
        return giveUp(Attempt::NotThisWay);
    // fchown runs only when owner or group differ; if it fails, the rewrite goes in place, which
    // keeps the original inode and with it the owner.
    if ((tst.st_uid != st.st_uid || tst.st_gid != st.st_gid) && ::fchown(temp.get(), st.st_uid, st.st_gid) != 0)
        return giveUp(Attempt::NotThisWay); // another owner or a group we are not in
    QByteArray acl;
    if (!carryAttributes(source, temp.get(), acl))
        return giveUp(Attempt::NotThisWay);

    Sink sink{temp.get()};
    // Fill reads from source, so source is rewound to its start first.
    if (::lseek(source, 0, SEEK_SET) < 0)
        return giveUp(Attempt::Failed, failed(QStringLiteral("Impossibile leggere il file"), path, errno) + Unchanged);
    const QString fillError = fill(source, 0, sink.write());
    if (!fillError.isEmpty())
        return giveUp(Attempt::Failed, fillError + Unchanged);
    if (sink.error)
        return giveUp(Attempt::Failed,
                      failed(QStringLiteral("Impossibile scrivere il file"), path, sink.error) + Unchanged);

    // The final mode only now, just before the name is taken.
    if (::fchmod(temp.get(), st.st_mode & 07777) != 0)
        return giveUp(Attempt::NotThisWay);
    if (!acl.isEmpty() && !setAcl(temp.get(), acl))
        return giveUp(Attempt::NotThisWay);
    if (::fsync(temp.get()) != 0)
        return giveUp(Attempt::Failed, failed(QStringLiteral("Impossibile scrivere il file"), path, errno) + Unchanged);

    // Whatever took the name meanwhile is not ours to replace.
    struct stat now;
    // The check is against the fstat of the open source, so a symbolic link or a different file
    // now at the path stops the rename.
    if (::lstat(path.constData(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev)
        return giveUp(
            Attempt::Failed,
            QStringLiteral("Il file %1 è stato sostituito da un altro programma durante l'operazione.").arg(shown(path))
                + Unchanged);
    if (::rename(tempName.constData(), path.constData()) != 0) {
        if (errno == EPERM || errno == EACCES)
            return giveUp(Attempt::NotThisWay); // a sticky folder, say
        return giveUp(Attempt::Failed,
                      failed(QStringLiteral("Impossibile sostituire il file"), path, errno) + Unchanged);
    }
    // Flushing the folder makes the rename itself durable.
    syncFolder(folder);
    return {Attempt::Done, {}};
}

// Gives the finished copy the first free one of `names`; false (errno set) when none is.
bool placeCopy(const QByteArray& partial, const QList<QByteArray>& names, QByteArray& placed)
{
    // Names are tried in order; RENAME_NOREPLACE takes a name and checks that it is free in one
    // step, so a copy already there is kept.
    for (const QByteArray& name : names) {
        if (::renameat2(AT_FDCWD, partial.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) == 0) {
            placed = name;
            return true;
        }
        if (errno == EEXIST)
            continue;
        // Only these three errors mean the flag is unsupported; any other error means the rename
        // cannot work at all.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return false;
        // A file system that cannot rename without replacing: look first.
        struct stat st;
        // lstat also succeeds on a dangling link, so any existing entry counts as taken.
        if (::lstat(name.constData(), &st) == 0)
            continue;
        if (::rename(partial.constData(), name.constData()) != 0)
            return false;
        placed = name;
        return true;
    }
    // When every name is taken, EEXIST goes to the caller's message.
    errno = EEXIST;
    return false;
}

Result inPlace(const QByteArray& path, int source, const struct stat& st, const Fill& fill)
{
    const auto fail = [](const QString& message) { return Result{false, Way::InPlace, message}; };
    // No O_TRUNC: the old length stays until ftruncate after the fill cuts it to what was written.
    FileDescriptor target(::open(path.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!target.valid())
        return fail(failed(QStringLiteral("Impossibile scrivere il file"), path, errno) + Unchanged);
    struct stat tst;
    // The path must still lead to the file that source was opened on; otherwise another file would
    // be overwritten.
    if (::fstat(target.get(), &tst) != 0 || tst.st_ino != st.st_ino || tst.st_dev != st.st_dev)
        return fail(
            QStringLiteral("Il file %1 è stato sostituito da un altro programma durante l'operazione.").arg(shown(path))
            + Unchanged);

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
        if (!makeFolder(copyFolder))
            return fail(
                failed(QStringLiteral("Impossibile creare la cartella per la copia di sicurezza"), copyFolder, errno)
                + Unchanged);
        partial = stateName(st, Leftover::PartialCopy);
        complete = stateName(st, Leftover::CompleteCopy);
    }

    FileDescriptor copy(createOwn(partial));
    if (!copy.valid())
        return fail(failed(QStringLiteral("Impossibile creare la copia di sicurezza del file"), path, errno)
                    + Unchanged);
    // The old content behind the header that tells whose it is.
    qint64 copied = 0;
    Sha256 hash;
    // The content goes after CopyHeaderSize bytes left free; the header is written last, at offset
    // 0, once the size and digest are known, and a short header write counts as a failure.
    bool copiedAll = copyAll(source, 0, copy.get(), CopyHeaderSize, copied, &hash);
    if (copiedAll) {
        const QByteArray digest = hash.result();
        const QByteArray text = headerText(identityOf(source, path, st), copied, digest);
        copiedAll = !digest.isEmpty()
                    && ::pwrite(copy.get(), text.constData(), size_t(text.size()), 0) == CopyHeaderSize
                    && ::fsync(copy.get()) == 0;
    }
    if (!copiedAll) {
        const int error = errno;
        copy.reset();
        ::unlink(partial.constData());
        return fail(failed(QStringLiteral("Impossibile creare la copia di sicurezza del file"), path, error)
                    + Unchanged);
    }
    // placeCopy moves the copy from its partial name to a complete one and stores the name it took
    // back into complete.
    if (!placeCopy(partial, copyNames(complete), complete)) {
        const int error = errno;
        copy.reset();
        ::unlink(partial.constData());
        return fail(failed(QStringLiteral("Impossibile creare la copia di sicurezza del file"), path, error)
                    + Unchanged);
    }
    syncFolder(copyFolder);

    // From here on the copy is the old content's keeper.
    Sink sink{target.get()};
    QString fillError;
    // The fill now reads the old content from the copy, past its header, instead of from source,
    // because the target being overwritten may be the very file source reads.
    if (::lseek(copy.get(), CopyHeaderSize, SEEK_SET) < 0)
        fillError = failed(QStringLiteral("Impossibile leggere la copia di sicurezza del file"), path, errno);
    else
        fillError = fill(copy.get(), CopyHeaderSize, sink.write());
    if (fillError.isEmpty() && sink.error)
        fillError = failed(QStringLiteral("Impossibile scrivere il file"), path, sink.error);
    // Truncating to the bytes written drops the tail of a longer old content: 100 old bytes and 60
    // written leave 60.
    if (fillError.isEmpty() && (::ftruncate(target.get(), sink.written) != 0 || ::fdatasync(target.get()) != 0))
        fillError = failed(QStringLiteral("Impossibile scrivere il file"), path, errno);

    if (fillError.isEmpty()) {
        copy.reset();
        ::unlink(complete.constData());
        syncFolder(copyFolder);
        return {true, Way::InPlace, {}};
    }
    // If nothing was written the file is untouched, and if putBack succeeds it is as before;
    // either way the copy goes. Otherwise the copy stays and its name is reported.
    if (sink.written == 0 || putBack(copy.get(), target.get())) {
        copy.reset();
        ::unlink(complete.constData());
        return fail(fillError + Unchanged);
    }
    return fail(fillError
                + QStringLiteral(" Il contenuto precedente del file è conservato in %1; scegliendo di nuovo "
                                 "il file sarà possibile ripristinarlo.")
                      .arg(shown(complete)));
}

} // namespace

Result rewrite(const QByteArray& path, int source, const Fill& fill)
{
    struct stat st, link;
    // st, from the open descriptor, is the identity the later checks compare with; link, from
    // lstat, tells whether the path itself is a symbolic link.
    if (::fstat(source, &st) != 0 || ::lstat(path.constData(), &link) != 0)
        return {false, Way::Replace, failed(QStringLiteral("Impossibile leggere il file"), path, errno) + Unchanged};
    // The file's own protection counts: a read-only file is not replaced behind its back.
    if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0)
        return {false, Way::Replace, failed(QStringLiteral("Impossibile scrivere il file"), path, errno) + Unchanged};
    // A second name (hard or symbolic link) would keep the old content after a rename.
    if (st.st_nlink == 1 && S_ISREG(link.st_mode) && folderWritable(folderOf(path))) {
        // NotThisWay falls through to the in-place route; Done returns a default Result.
        const ReplaceOutcome outcome = tryReplace(path, source, st, fill);
        if (outcome.attempt == Attempt::Done)
            return {};
        if (outcome.attempt == Attempt::Failed)
            return {false, Way::Replace, outcome.message};
    }
    return inPlace(path, source, st, fill);
}

// Skips the replace route and its checks and always writes over the same inode.
Result rewriteInPlace(const QByteArray& path, int source, const Fill& fill)
{
    struct stat st;
    if (::fstat(source, &st) != 0)
        return {false, Way::InPlace, failed(QStringLiteral("Impossibile leggere il file"), path, errno) + Unchanged};
    return inPlace(path, source, st, fill);
}

} // namespace SafeRewrite
