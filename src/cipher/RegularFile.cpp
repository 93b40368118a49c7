/*
 * Opens a path read-only and accepts it only when the open descriptor is a regular file, can hand
 * that descriptor to a QFile, and compares two paths by device and inode.
 */
#include "cipher/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int openRegularFile(const QByteArray& path, int& fd, qint64& size)
{
    fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return -1;
    size = st.st_size;
    return 0;
}

int openRegularFile(const QByteArray& path, QFile& file)
{
    int fd = -1;
    qint64 size = 0;
    const int error = openRegularFile(path, fd, size);
    if (error == 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return 0;
    if (fd >= 0)
        ::close(fd);
    // When QFile cannot take the descriptor, error is still 0, so EIO is returned instead.
    return error ? error : EIO;
}

bool sameFile(const QByteArray& a, const QByteArray& b)
{
    struct stat sa, sb;
    return ::stat(a.constData(), &sa) == 0 && ::stat(b.constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}
