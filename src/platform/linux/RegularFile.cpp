/*
 * Opens and examines files by path through POSIX calls and accepts only regular files; the QFile
 * overload hands the descriptor on to a QFile, and a file's identity is its device plus inode.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

int openRegularFile(const QByteArray& path, FileDescriptor& fd, qint64& size)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO or device before the regular-file check can
    // reject it.
    fd.reset(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid())
        return errno;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return errno;
    // -1 marks "not a regular file" apart from errno values, which are positive.
    if (!S_ISREG(st.st_mode))
        return -1;
    size = st.st_size;
    return 0;
}

int openRegularFile(const QByteArray& path, QFile& file)
{
    FileDescriptor fd;
    qint64 size = 0;
    const int error = openRegularFile(path, fd, size);
    if (error == 0 && file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        // From here the QFile closes the descriptor, so FileDescriptor lets go of it.
        fd.release();
        return 0;
    }
    return error ? error : EIO;
}

bool isRegularFile(const QByteArray& path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool sameFile(const QByteArray& a, const QByteArray& b)
{
    FileIdentity ia, ib;
    return fileIdentityOf(a, ia) && fileIdentityOf(b, ib) && ia.device == ib.device && ia.inode == ib.inode;
}

bool fileIdentityOf(const QByteArray& path, FileIdentity& identity)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return false;
    identity = {quint64(st.st_dev), quint64(st.st_ino)};
    return true;
}
