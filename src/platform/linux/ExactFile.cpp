#include "platform/ExactFile.h"

#include "platform/RegularFile.h"

#include <fcntl.h>

bool ExactFile::open(const QByteArray& nativePath)
{
    close();
    if (nativePath.isEmpty() || nativePath.contains('\0'))
        return false;
    FileDescriptor fd;
    qint64 size = 0;
    if (openRegularFile(nativePath, fd, size) != 0)
        return false;
    // Reads of a regular file never block; later readers expect the usual blocking descriptor.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    m_fd = std::move(fd);
    m_size = size;
    return true;
}

void ExactFile::close()
{
    m_fd.reset();
    m_size = 0;
}

QString ExactFile::reachablePath() const
{
    return m_fd.valid() ? QStringLiteral("/proc/self/fd/%1").arg(m_fd.get()) : QString();
}
