#pragma once

#include <QByteArray>
#include <QByteArrayView>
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
Selection readSelection(const QString& path);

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

// Encodes or decodes the file in place. The new content goes to a temporary file in the
// same folder that replaces the original, with its permissions, only once it is
// complete and on the disk; on any failure the original is left exactly as it was.
Outcome Codifica(const QString& path, QByteArrayView password);
Outcome Decodifica(const QString& path, QByteArrayView password);

// Reads a whole regular file.
Outcome readWhole(const QString& path, QByteArray& content);

// The text the viewer shows for a file's bytes: NULs among the first 5000 bytes become
// byte 1, the text ends before the first NUL after them; UTF-8 when the bytes are valid
// UTF-8, otherwise one character per byte.
QString viewerText(QByteArray bytes);

} // namespace EncodedFile
