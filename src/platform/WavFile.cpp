/*
 * Reads a RIFF wave file into a WavPcm. parse() walks the chunks after the 12-byte RIFF/WAVE
 * header, takes the format from a "fmt " chunk and the samples from the first "data" chunk that
 * follows it, and refuses anything outside the supported PCM range. read() only caps the file's
 * size before handing all its bytes to parse().
 */
#include "platform/WavFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

// Little-endian 32-bit value at p; the caller makes sure four bytes are there.
quint32 le32(const char* p)
{
    const auto* b = reinterpret_cast<const uchar*>(p);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

quint16 le16(const char* p)
{
    const auto* b = reinterpret_cast<const uchar*>(p);
    return quint16(b[0] | b[1] << 8);
}

// The format tag of uncompressed PCM in a "fmt " chunk.
constexpr quint16 PcmTag = 1;

} // namespace

std::optional<WavPcm> WavPcm::parse(const QByteArray& bytes)
{
    const qint64 size = bytes.size();
    const char* d = bytes.constData();
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::optional<WavPcm> format;
    qint64 at = 12;
    // Each chunk needs its whole 8-byte header (id and length) in the buffer. A trailing fragment
    // shorter than that ends the walk with no result.
    while (size - at >= 8) {
        const char* id = d + at;
        const qint64 length = le32(d + at + 4);
        const qint64 body = at + 8;
        // May be smaller than `length` when the file is cut short; every read below stays within
        // it.
        const qint64 available = size - body;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (length < 16 || available < 16 || le16(d + body) != PcmTag)
                return std::nullopt;
            WavPcm f;
            f.channels = le16(d + body + 2);
            // Capped at 2^30 so that the conversion to int cannot go negative; the range check
            // below then refuses such a rate.
            f.sampleRate = int(std::min<quint32>(le32(d + body + 4), 1u << 30));
            const int blockAlign = le16(d + body + 12);
            f.bitsPerSample = le16(d + body + 14);
            // blockAlign must agree with the other fields: for example, stereo at 16 bits gives 2
            // * 16 / 8 = 4 bytes per frame.
            if (f.channels < 1 || f.channels > 2 || (f.bitsPerSample != 8 && f.bitsPerSample != 16)
                || f.sampleRate < 4000 || f.sampleRate > 192000 || blockAlign != f.bytesPerFrame())
                return std::nullopt;
            format = f;
        } else if (std::memcmp(id, "data", 4) == 0) {
            // A data chunk that comes before any format chunk cannot be read.
            if (!format)
                return std::nullopt;
            // For example, 10 available bytes of 16-bit stereo give 10 / 4 = 2 frames, so 8 bytes
            // are kept.
            const qint64 frames = std::min(length, available) / format->bytesPerFrame();
            if (frames == 0)
                return std::nullopt;
            format->samples = bytes.mid(qsizetype(body), qsizetype(frames * format->bytesPerFrame()));
            return format;
        }
        // Chunks are padded to an even length.
        at = body + std::min(length + (length & 1), available);
    }
    // Reached when no data chunk follows, including when the file ends inside a chunk header.
    return std::nullopt;
}

std::optional<WavPcm> WavPcm::read(const QString& path, qint64 largest)
{
    QFile file(path);
    // The size is checked before reading, so a file that is too large is never loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > largest)
        return std::nullopt;
    return parse(file.readAll());
}
