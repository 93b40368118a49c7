/*
 * Writes a whole file through a caller's fill callback. writeWhole follows a symbolic link to its
 * real target and refuses anything that is not a regular file. It creates a missing file through
 * createNew and otherwise passes an open read descriptor to rewrite. createNew writes into an
 * unnamed O_TMPFILE and links it under its name only after the data is synced, so a failed write
 * leaves no file. Where O_TMPFILE is unsupported, it creates the name directly and unlinks it on
 * failure.
 */
#include "platform/linux/RewriteParts.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeRewrite {

Result createNew(const QByteArray& path, const Fill& fill)
{
    const auto fail = [&](const QString& what, int error) {
        QString reason = reasonFor(error);
        // Here ENOENT, from opening the folder or the path, means the folder itself is missing.
        if (error == ENOENT)
            reason = QStringLiteral("la cartella non esiste");
        return Result{false, Way::Replace, QStringLiteral("%1 %2: %3.").arg(what, shown(path), reason)};
    };
    const QByteArray folder = folderOf(path);
    // The mode is the one any new file gets here (0666 less the umask).
    FileDescriptor fd(::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    const bool unnamed = fd.valid();
    if (!unnamed) {
        // These errors mean the kernel or filesystem does not support O_TMPFILE. Any other error,
        // such as EACCES, is reported without trying the named path.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return fail(QStringLiteral("Impossibile creare il file"), errno);
        // O_EXCL with O_NOFOLLOW fails if anything, a symbolic link included, appeared at the path
        // since writeWhole checked it.
        fd.reset(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
        if (!fd.valid())
            return fail(QStringLiteral("Impossibile creare il file"), errno);
    }
    Sink sink{fd.get()};
    // The callback's own error comes first. Otherwise a write error recorded by the sink, then a
    // failed fsync, becomes the message.
    QString error = fill(-1, 0, sink.write());
    if (error.isEmpty() && sink.error)
        error = failed(QStringLiteral("Impossibile scrivere il file"), path, sink.error);
    if (error.isEmpty() && ::fsync(fd.get()) != 0)
        error = failed(QStringLiteral("Impossibile scrivere il file"), path, errno);
    if (error.isEmpty() && unnamed) {
        // Linking through /proc/self/fd with AT_SYMLINK_FOLLOW is tried first. AT_EMPTY_PATH on
        // the descriptor is the second try. Both fail if a file appeared at the path meanwhile, so
        // nothing is overwritten.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd.get());
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) != 0
            && ::linkat(fd.get(), "", AT_FDCWD, path.constData(), AT_EMPTY_PATH) != 0)
            error = failed(QStringLiteral("Impossibile creare il file"), path, errno);
    }
    if (!error.isEmpty()) {
        // An unnamed file disappears when its descriptor closes. A named one is unlinked so that
        // no partial file is left.
        fd.reset();
        if (!unnamed)
            ::unlink(path.constData());
        return {false, Way::Replace, error + QStringLiteral(" Il file non è stato creato.")};
    }
    fd.reset();
    syncFolder(folder);
    return {};
}

namespace {

// Maps the file-type bits to an Italian phrase. Types not listed here get the generic phrase.
QString kindOf(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR: return QStringLiteral("è una cartella");
    case S_IFIFO: return QStringLiteral("è una pipe con nome (FIFO)");
    case S_IFCHR: return QStringLiteral("è un dispositivo a caratteri");
    case S_IFBLK: return QStringLiteral("è un dispositivo a blocchi");
    case S_IFSOCK: return QStringLiteral("è un socket");
    default: return QStringLiteral("non è un file ordinario");
    }
}

} // namespace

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
            return refuse(
                errno == ENOENT
                    ? QStringLiteral("è un collegamento simbolico a un file che non esiste")
                    : QStringLiteral("è un collegamento simbolico che non si può seguire (%1)").arg(reasonFor(errno)));
        // target becomes the absolute path with every link resolved. written reports that path, so
        // the caller knows which file was changed.
        target = real;
        std::free(real);
    }
    if (written)
        *written = target;
    // stat follows links, so a missing file here is a plain missing path (a dangling link was
    // refused above). It is created at the resolved path.
    if (::stat(target.constData(), &st) != 0) {
        if (errno == ENOENT)
            return createNew(target, fill);
        return {false, Way::Replace, failed(QStringLiteral("Impossibile scrivere il file"), target, errno)};
    }
    if (!S_ISREG(st.st_mode))
        return refuse(kindOf(st.st_mode));
    // Opened without blocking and checked again on the descriptor: a FIFO put in its
    // place meanwhile neither holds the program nor gets written.
    FileDescriptor source(::open(target.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!source.valid())
        return {false, Way::Replace, failed(QStringLiteral("Impossibile leggere il file"), target, errno) + Unchanged};
    if (::fstat(source.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(kindOf(st.st_mode));
    return rewrite(target, source.get(), fill);
}

} // namespace SafeRewrite
