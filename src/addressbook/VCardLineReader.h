#pragma once

#include <QByteArray>
#include <QStringDecoder>

class QIODevice;

// Reads the content lines of a vCard file one at a time, in bounded memory: a byte order mark
// skipped (UTF-16 read through a decoder, everything given on as UTF-8), folded lines and
// quoted-printable soft line breaks joined.
class VCardLineReader
{
public:
    enum class Error {
        None,
        Binary,    // the file holds NUL bytes: it is not text
        ReadError, // the device failed while reading
    };

    struct Line
    {
        QByteArray text;
        bool overlong = false; // longer than MaxLine: only its first MaxLine bytes are kept
    };

    // A content line longer than this, after unfolding, is not kept.
    static constexpr qsizetype MaxLine = 1 << 20;

    explicit VCardLineReader(QIODevice* in);

    // Reads the beginning of the file; false (with error()) when it cannot be read or is binary.
    bool open();
    // The next logical line; false at the end of the file or on a read error.
    bool next(Line& line);

    // vCard 2.1 folds at blanks that belong to the value: a continuation keeps its blank.
    void setVersion21(bool version21) { m_version21 = version21; }

    Error error() const { return m_error; }
    // Bytes consumed from the device so far.
    qint64 bytesRead() const { return m_bytesRead; }

private:
    bool fillChunk();
    bool readPhysical();

    QIODevice* m_in;
    Error m_error = Error::None;
    qint64 m_bytesRead = 0;

    QByteArray m_chunk; // bytes read and not yet split into lines (UTF-8)
    qsizetype m_chunkPos = 0;
    bool m_eof = false;
    QStringDecoder m_utf16; // set for files written in UTF-16 with a byte order mark

    QByteArray m_next; // the physical line read ahead, to see whether the following one continues it
    bool m_nextOverlong = false;
    bool m_haveNext = false;
    bool m_version21 = false;
};
