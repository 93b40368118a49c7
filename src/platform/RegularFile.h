#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>

class QFile;

// Opening a user's file for reading, whatever the path names. Paths are the file system's
// own bytes.
//
// Opens `path` read-only, for reading a regular file. Opening without blocking keeps a FIFO
// from holding the program, and fstat on the open descriptor rules out a swap after a check.
// Returns 0 and sets `size`; else an errno value, or -1 when the path is not a regular file.
// Whatever happens, a descriptor that was opened is left in `fd`, which closes it.
int openRegularFile(const QByteArray& path, FileDescriptor& fd, qint64& size);

// The same, handing the open descriptor to `file`, which closes it.
int openRegularFile(const QByteArray& path, QFile& file);

// True when `path` names a regular file (symbolic links followed).
bool isRegularFile(const QByteArray& path);

// True when both paths name one existing file (symbolic links followed).
bool sameFile(const QByteArray& a, const QByteArray& b);

// The device and inode of the file at `path`, which tell it from any other file while it exists.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
};
bool fileIdentityOf(const QByteArray& path, FileIdentity& identity);
