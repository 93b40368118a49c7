#pragma once

#include <QByteArray>

// Opens `path` read-only, for reading a regular file. Opening without blocking keeps a FIFO
// from holding the program, and fstat on the open descriptor rules out a swap after a check.
// Returns 0 and sets `size`; else an errno value, or -1 when the path is not a regular file.
// Whatever happens, a descriptor that was opened is left in `fd` for the caller to close.
int openRegularFile(const QByteArray& path, int& fd, qint64& size);

class QFile;

// The same, handing the open descriptor to `file`, which closes it.
int openRegularFile(const QByteArray& path, QFile& file);

// True when both paths name one existing file (symbolic links followed).
bool sameFile(const QByteArray& a, const QByteArray& b);
