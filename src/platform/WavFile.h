#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A wave file that holds plain PCM: 8 or 16 bits, mono or stereo, 4,000 to 192,000 frames a
// second. Anything else, or a header that does not hold together, is refused (and left to a
// general media player by whoever asked).
struct WavPcm
{
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    // Whole frames only: a data chunk cut short by the end of the file keeps the frames that
    // are there.
    QByteArray samples;

    int bytesPerFrame() const { return channels * bitsPerSample / 8; }

    // The file's bytes as read; no size field is trusted beyond what is there.
    static std::optional<WavPcm> parse(const QByteArray& bytes);
    // Reads the file; one larger than `largest` bytes is refused unread (alarm sounds are short).
    static std::optional<WavPcm> read(const QString& path, qint64 largest = 64 * 1024 * 1024);
};
