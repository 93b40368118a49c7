#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

// A file's text as the viewer shows it, read from the file on demand so that a file of
// any size costs little memory: the bytes up to the first NUL after the first 5000
// (NULs among the first 5000 show as byte 1), split into lines at line feeds (a
// carriage return before one is not shown), decoded as UTF-8 when the bytes are valid
// UTF-8 and one character per byte otherwise.
//
// The file is indexed in steps (indexMore), so a large one shows at once and its lines
// become known as the steps go on. The index keeps one line start every 64 KiB or so:
// finding a line reads at most that much.
class ViewedText
{
public:
    ViewedText() = default;
    ViewedText(const ViewedText&) = delete;
    ViewedText& operator=(const ViewedText&) = delete;

    // Opens the file; on failure returns the errno value (-1: not a regular file).
    int open(const QByteArray& path);

    // Scans up to `budget` more bytes; true once the whole text is known.
    bool indexMore(qint64 budget);
    bool complete() const { return m_complete; }

    // The bytes shown so far: all of them once complete.
    qint64 end() const { return m_complete ? m_end : m_scanned; }
    qint64 lineCount() const { return m_lines; }
    qint64 longestLine() const; // in bytes, of the lines known
    bool utf8() const { return m_utf8; }

    qint64 lineStart(qint64 line);
    // The byte where the line's column `column` starts, or where the line ends when it
    // is shorter (before its line feed).
    qint64 offsetOfColumn(qint64 line, qint64 column);
    // The shown characters of bytes [from, to), cut to the text's end.
    QString text(qint64 from, qint64 to) const;
    // Up to `columns` characters of a line from column `first`; `from` and `to` get the
    // bytes they cover.
    QString lineSlice(qint64 line, qint64 first, qint64 columns, qint64* from = nullptr, qint64* to = nullptr);

private:
    QByteArray read(qint64 from, qint64 to) const;

    struct Checkpoint
    {
        qint64 line;
        qint64 offset;
    };
    // Every 64K columns of a long line, where it starts in bytes.
    struct ColumnMarks
    {
        std::vector<qint64> offsets; // offsets[i]: column i * ColumnStep
        qint64 scannedColumn = 0, scannedOffset = 0;
        bool reachedEnd = false;
    };

    FileDescriptor m_fd;
    qint64 m_size = 0;
    qint64 m_scanned = 0; // bytes indexed so far
    qint64 m_end = 0;     // where the shown text ends, once complete
    bool m_complete = false;
    qint64 m_lines = 1;
    qint64 m_currentLineStart = 0;
    qint64 m_longest = 0;
    qint64 m_lastCheckpoint = 0;
    std::vector<Checkpoint> m_checkpoints{{0, 0}};
    Checkpoint m_lastLine{0, 0}; // the line last found
    bool m_utf8 = true;
    qint64 m_validated = 0;                   // UTF-8 checked up to here (a sequence cut by a step waits)
    QHash<qint64, ColumnMarks> m_columnMarks; // by line start, for long lines only
};
