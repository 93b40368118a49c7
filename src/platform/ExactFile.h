#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QString>

// A file named by its path as the file system spells it, byte for byte, opened for reading
// and kept open: a name that is not valid text (a byte FF) still names the file chosen, and
// what reads it later reads that very file. Only a regular file is opened, without blocking,
// so that a FIFO or a device never holds the program.
class ExactFile
{
public:
    ExactFile() = default;
    explicit ExactFile(const QByteArray& nativePath) { open(nativePath); }
    ~ExactFile() { close(); }
    ExactFile(const ExactFile&) = delete;
    ExactFile& operator=(const ExactFile&) = delete;

    bool open(const QByteArray& nativePath);
    void close();
    bool isOpen() const { return m_fd.valid(); }
    int descriptor() const { return m_fd.get(); }
    qint64 size() const { return m_size; }
    // A name, valid text, by which this process reaches the open file: for readers that take
    // only a text path (the sound and video players). Empty when closed.
    QString reachablePath() const;

private:
    FileDescriptor m_fd;
    qint64 m_size = 0;
};
