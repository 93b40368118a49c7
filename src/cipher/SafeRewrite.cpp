#include "cipher/SafeRewrite.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace SafeRewrite {

namespace {

constexpr qsizetype CopyBlock = 1 << 20;
const QByteArray AclName = "system.posix_acl_access";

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
        return ".copia";
    }
    return "";
}

// Beside the file: ".pravento-<inode>.nuovo"; in the state folder, where files of
// several disks meet: ".pravento-<device>-<inode>.copia". Short whatever the file's name.
QByteArray besideName(const QByteArray& folder, const struct stat& st, Leftover::Kind kind)
{
    return folder + "/.pravento-" + hex(st.st_ino) + suffix(kind);
}

QByteArray stateName(const struct stat& st, Leftover::Kind kind)
{
    return stateFolder() + "/.pravento-" + hex(st.st_dev) + '-' + hex(st.st_ino) + suffix(kind);
}

bool writeAll(int fd, const char* data, qsizetype size)
{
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

// Copies from the start of `from` to the start of `to`; false with errno set on failure.
bool copyAll(int from, int to, qint64& copied)
{
    copied = 0;
    if (::lseek(from, 0, SEEK_SET) < 0 || ::lseek(to, 0, SEEK_SET) < 0)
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
        ::sync_file_range(to, copied, n, SYNC_FILE_RANGE_WRITE);
        copied += n;
    }
}

void syncFolder(const QByteArray& folder)
{
    Fd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

// Creates the folder and any missing parent, each readable by the owner alone.
bool makeFolder(const QByteArray& folder)
{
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
    return ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Creates a program file readable by its owner alone; a stale one of ours (an
// incomplete temporary, never anyone's only copy) is replaced.
int createOwn(const QByteArray& name)
{
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST && ::unlink(name.constData()) == 0)
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    return fd;
}

QString failed(const QString& what, const QByteArray& path, int error)
{
    return QStringLiteral("%1 %2: %3.").arg(what, shown(path), reasonFor(error));
}

const QString Unchanged = QStringLiteral(" Il file non è stato modificato.");

struct Sink
{
    int fd;
    qint64 written = 0;
    int error = 0;
    Write write()
    {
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
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    QByteArray names(size, Qt::Uninitialized);
    size = ::flistxattr(from, names.data(), size_t(names.size()));
    if (size < 0)
        return false;
    names.truncate(size);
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

ReplaceOutcome tryReplace(const QByteArray& path, int source, const struct stat& st, const Fill& fill)
{
    const QByteArray folder = folderOf(path);
    const QByteArray tempName = besideName(folder, st, Leftover::NewContent);
    Fd temp(createOwn(tempName));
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
    if ((tst.st_uid != st.st_uid || tst.st_gid != st.st_gid) && ::fchown(temp.get(), st.st_uid, st.st_gid) != 0)
        return giveUp(Attempt::NotThisWay); // another owner or a group we are not in
    QByteArray acl;
    if (!carryAttributes(source, temp.get(), acl))
        return giveUp(Attempt::NotThisWay);

    Sink sink{temp.get()};
    if (::lseek(source, 0, SEEK_SET) < 0)
        return giveUp(Attempt::Failed, failed(QStringLiteral("Impossibile leggere il file"), path, errno) + Unchanged);
    const QString fillError = fill(source, sink.write());
    if (!fillError.isEmpty())
        return giveUp(Attempt::Failed, fillError + Unchanged);
    if (sink.error)
        return giveUp(Attempt::Failed,
                      failed(QStringLiteral("Impossibile scrivere il file"), path, sink.error) + Unchanged);

    // The final mode only now, just before the name is taken.
    if (::fchmod(temp.get(), st.st_mode & 07777) != 0)
        return giveUp(Attempt::NotThisWay);
    if (!acl.isEmpty() && ::fsetxattr(temp.get(), AclName.constData(), acl.constData(), size_t(acl.size()), 0) != 0)
        return giveUp(Attempt::NotThisWay);
    if (::fsync(temp.get()) != 0)
        return giveUp(Attempt::Failed, failed(QStringLiteral("Impossibile scrivere il file"), path, errno) + Unchanged);

    // Whatever took the name meanwhile is not ours to replace.
    struct stat now;
    if (::lstat(path.constData(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev)
        return giveUp(Attempt::Failed,
                      QStringLiteral("Il file %1 è stato sostituito da un altro programma durante l'operazione.")
                              .arg(shown(path)) +
                          Unchanged);
    if (::rename(tempName.constData(), path.constData()) != 0) {
        if (errno == EPERM || errno == EACCES)
            return giveUp(Attempt::NotThisWay); // a sticky folder, say
        return giveUp(Attempt::Failed,
                      failed(QStringLiteral("Impossibile sostituire il file"), path, errno) + Unchanged);
    }
    syncFolder(folder);
    return {Attempt::Done, {}};
}

// Puts the copy's content back over the file: same inode, flushed.
bool putBack(int copy, int target)
{
    qint64 copied = 0;
    return copyAll(copy, target, copied) && ::ftruncate(target, copied) == 0 && ::fdatasync(target) == 0;
}

Result inPlace(const QByteArray& path, int source, const struct stat& st, const Fill& fill)
{
    const auto fail = [](const QString& message) { return Result{false, Way::InPlace, message}; };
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
    qint64 copied = 0;
    if (!copyAll(source, copy.get(), copied) || ::fsync(copy.get()) != 0) {
        const int error = errno;
        copy.reset();
        ::unlink(partial.constData());
        return fail(failed(QStringLiteral("Impossibile creare la copia di sicurezza del file"), path, error) +
                    Unchanged);
    }
    if (::rename(partial.constData(), complete.constData()) != 0) {
        const int error = errno;
        copy.reset();
        ::unlink(partial.constData());
        return fail(failed(QStringLiteral("Impossibile creare la copia di sicurezza del file"), path, error) +
                    Unchanged);
    }
    syncFolder(copyFolder);

    // From here on the copy is the old content's keeper.
    Sink sink{target.get()};
    QString fillError;
    if (::lseek(copy.get(), 0, SEEK_SET) < 0)
        fillError = failed(QStringLiteral("Impossibile leggere la copia di sicurezza del file"), path, errno);
    else
        fillError = fill(copy.get(), sink.write());
    if (fillError.isEmpty() && sink.error)
        fillError = failed(QStringLiteral("Impossibile scrivere il file"), path, sink.error);
    if (fillError.isEmpty() && (::ftruncate(target.get(), sink.written) != 0 || ::fdatasync(target.get()) != 0))
        fillError = failed(QStringLiteral("Impossibile scrivere il file"), path, errno);

    if (fillError.isEmpty()) {
        copy.reset();
        ::unlink(complete.constData());
        syncFolder(copyFolder);
        return {true, Way::InPlace, {}};
    }
    if (sink.written == 0 || putBack(copy.get(), target.get())) {
        copy.reset();
        ::unlink(complete.constData());
        return fail(fillError + Unchanged);
    }
    return fail(fillError + QStringLiteral(" Il contenuto precedente del file è conservato in %1; scegliendo di nuovo "
                                           "il file sarà possibile ripristinarlo.")
                                .arg(shown(complete)));
}

bool trusted(const struct stat& leftover, const struct stat& file)
{
    const uid_t me = ::geteuid();
    return S_ISREG(leftover.st_mode) && (leftover.st_mode & 022) == 0 &&
           (leftover.st_uid == me || leftover.st_uid == 0 || leftover.st_uid == file.st_uid);
}

} // namespace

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

QString shown(const QByteArray& path)
{
    return QStringLiteral("\"%1\"").arg(QFile::decodeName(path));
}

QByteArray stateFolder()
{
    QByteArray base = qgetenv("XDG_STATE_HOME");
    if (base.isEmpty() || !base.startsWith('/'))
        base = qgetenv("HOME") + "/.local/state";
    return base + "/pravento";
}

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
        const ReplaceOutcome outcome = tryReplace(path, source, st, fill);
        if (outcome.attempt == Attempt::Done)
            return {};
        if (outcome.attempt == Attempt::Failed)
            return {false, Way::Replace, outcome.message};
    }
    return inPlace(path, source, st, fill);
}

Result rewriteInPlace(const QByteArray& path, int source, const Fill& fill)
{
    struct stat st;
    if (::fstat(source, &st) != 0)
        return {false, Way::InPlace, failed(QStringLiteral("Impossibile leggere il file"), path, errno) + Unchanged};
    return inPlace(path, source, st, fill);
}

QList<Leftover> findLeftovers(const QByteArray& path)
{
    QList<Leftover> found;
    struct stat st;
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return found;
    const QByteArray folder = folderOf(path);
    for (const Leftover::Kind kind : {Leftover::CompleteCopy, Leftover::PartialCopy, Leftover::NewContent}) {
        QList<QByteArray> names{besideName(folder, st, kind)};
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
    Fd copy(::open(leftover.path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!copy.valid())
        return {false, Way::InPlace, failed(QStringLiteral("Impossibile leggere la copia"), leftover.path, errno)};
    Fd target(::open(path.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!target.valid())
        return {false, Way::InPlace, failed(QStringLiteral("Impossibile scrivere il file"), path, errno)};
    if (!putBack(copy.get(), target.get()))
        return {false, Way::InPlace,
                failed(QStringLiteral("Impossibile ripristinare il file"), path, errno) +
                    QStringLiteral(" La copia %1 resta dov'è.").arg(shown(leftover.path))};
    copy.reset();
    ::unlink(leftover.path.constData());
    syncFolder(folderOf(leftover.path));
    return {true, Way::InPlace, {}};
}

Result remove(const Leftover& leftover)
{
    if (::unlink(leftover.path.constData()) != 0 && errno != ENOENT)
        return {false, Way::Replace, failed(QStringLiteral("Impossibile eliminare il file"), leftover.path, errno)};
    return {};
}

} // namespace SafeRewrite
