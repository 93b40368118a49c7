#include "cipher/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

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
