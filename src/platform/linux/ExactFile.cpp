#include "platform/ExactFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ExactFile::open(const QByteArray& nativePath)
{
    close();
    if (nativePath.isEmpty() || nativePath.contains('\0'))
        return false;
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Reads of a regular file never block; later readers expect the usual blocking descriptor.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    m_size = st.st_size;
    return true;
}

void ExactFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
}

QString ExactFile::reachablePath() const
{
    return m_fd < 0 ? QString() : QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}
