/*
 * Owns a file descriptor and wraps the read, write and seek system calls, retrying each one that
 * EINTR interrupts.
 */
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <system_error>
#include <thread>
#include <unistd.h>

void FileDescriptor::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

// Closes on a detached thread so that a slow close does not hold up the caller. If no thread can
// start, it closes here instead.
void FileDescriptor::closeInBackground()
{
    if (m_fd < 0)
        return;
    try {
        std::thread([fd = m_fd] { ::close(fd); }).detach();
        m_fd = -1;
    } catch (const std::system_error&) {
        reset();
    }
}

namespace FileIo {

qsizetype readUpTo(int fd, char* buffer, qsizetype size)
{
    qsizetype done = 0;
    // Loops until `size` bytes are read or the file ends, so a short result means end of file. An
    // error returns -1 even after some bytes were read.
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

qsizetype readAt(int fd, char* buffer, qsizetype size, qint64 offset)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer + done, size_t(size - done), offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Unlike readUpTo, an error after some bytes returns the count already read, so the
            // caller sees a short read.
            return done > 0 ? done : -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        // write may accept fewer bytes than asked; the rest is sent in the next round.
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

bool seekTo(int fd, qint64 offset)
{
    return ::lseek(fd, offset, SEEK_SET) >= 0;
}

} // namespace FileIo
