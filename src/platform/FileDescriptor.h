#pragma once

#include <QtGlobal>

// An open file descriptor with one owner, which closes it.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    FileDescriptor(FileDescriptor&& other) noexcept
        : m_fd(other.release())
    {
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes the descriptor held, if any, and holds `fd` instead.
    void reset(int fd = -1);
    // Hands the descriptor over to the caller, who closes it.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes on a thread of its own: the last descriptor of a replaced large file frees
    // its content's space on the disk as it closes, a tenth of a second nobody waits for.
    void closeInBackground();

private:
    int m_fd;
};

// Reads and writes that go on where a signal (EINTR) or a short transfer stopped them.
// On failure they return -1 or false with errno set.
namespace FileIo {

// Reads from the current position until `size` bytes or the file's end; the bytes read.
qsizetype readUpTo(int fd, char* buffer, qsizetype size);
// The same from `offset`, leaving the position alone. An error after some bytes returns
// those bytes (the next read reports it).
qsizetype readAt(int fd, char* buffer, qsizetype size, qint64 offset);
bool writeAll(int fd, const char* data, qsizetype size);
bool seekTo(int fd, qint64 offset);

} // namespace FileIo
