#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

// Files encoded in place with a password: the 18-byte header "[Secret]", the password's
// digest and CR LF, then the enciphered content. Everything here works on bytes and is
// free of windows, so the commands' behaviour is tested directly.
namespace EncodedFile {

inline constexpr QByteArrayView Marker = "[Secret]";
constexpr int HeaderSize = 18;
constexpr int SelectionHeaderSize = 16;  // what the reader keeps of a file's start
constexpr qsizetype BlockSize = 1 << 20; // bytes read, enciphered and written at a time

struct Selection
{
    bool present = false;
    QByteArray header; // the file's first 16 bytes (fewer for a shorter file)
};

// The reader: a path that is empty, names no regular file (a folder, device, FIFO or
// socket) or names a hidden file counts as missing. A file that cannot be opened or
// read is present with a header of 16 spaces. Never blocks, whatever the path names.
// Paths are the file system's own bytes.
Selection readSelection(const QByteArray& path);

bool isEncoded(QByteArrayView header);
// The password's digest found first at the header's ninth byte.
bool passwordMatches(QByteArrayView header, QByteArrayView password);

// The bytes a typed password stands for.
QByteArray passwordBytes(const QString& password);

struct Outcome
{
    bool ok = true;
    QString message; // why it failed, naming the file; empty on success
};

// Encodes or decodes the file in place, keeping its identity (see SafeRewrite): the
// file holds either its old content or the new whatever happens; on a failure the
// old. A file with a copy left by an interrupted run is refused until the copy has
// been restored or removed.
Outcome Codifica(const QByteArray& path, QByteArrayView password);
Outcome Decodifica(const QByteArray& path, QByteArrayView password);

// Reads a whole regular file.
Outcome readWhole(const QByteArray& path, QByteArray& content);

// The same for paths that are valid text.
inline Selection readSelection(const QString& path)
{
    return readSelection(QFile::encodeName(path));
}
inline Outcome Codifica(const QString& path, QByteArrayView password)
{
    return Codifica(QFile::encodeName(path), password);
}
inline Outcome Decodifica(const QString& path, QByteArrayView password)
{
    return Decodifica(QFile::encodeName(path), password);
}
inline Outcome readWhole(const QString& path, QByteArray& content)
{
    return readWhole(QFile::encodeName(path), content);
}

} // namespace EncodedFile
