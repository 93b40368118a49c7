#pragma once

// Hearing what the program plays: the test harness runs a private sound server whose
// only output is a null sink (named in PRAVENTO_TEST_SINK); SinkRecorder records that
// sink's monitor and finds the bursts of sound in it.

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <cmath>

namespace SoundCheck {

// Writes a 16-bit mono PCM wave file of a steady tone, `ms` long, at half of full scale.
inline bool writeToneWav(const QString& path, int ms, int rate = 22050, double hz = 440.0)
{
    const quint32 samples = quint32(qint64(rate) * ms / 1000);
    QByteArray data;
    data.reserve(int(samples * 2));
    for (quint32 i = 0; i < samples; ++i) {
        const auto v = qint16(std::lround(16000.0 * std::sin(2 * M_PI * hz * i / rate)));
        data.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + data.size());
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(data.size());
    out.writeRawData(data.constData(), int(data.size()));
    return out.status() == QDataStream::Ok;
}

// Writes an AVI file with an uncompressed 32 x 24 picture changing colour ten times a second
// and a 16-bit mono tone as its sound, `ms` long.
inline bool writeToneAvi(const QString& path, int ms)
{
    constexpr int fps = 10, w = 32, h = 24, rate = 22050;
    const int frames = qMax(1, ms * fps / 1000);
    const int frameBytes = w * h * 3, slice = rate / fps;
    QByteArray out;
    const auto u32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto u16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto chunk = [&](const char* id, const QByteArray& data) {
        QByteArray c = QByteArray(id, 4) + u32(quint32(data.size())) + data;
        if (data.size() % 2)
            c.append('\0');
        return c;
    };
    const auto list = [&](const char* type, const QByteArray& data) {
        return QByteArray("LIST") + u32(quint32(data.size() + 4)) + QByteArray(type, 4) + data;
    };
    const auto rect = u16(0) + u16(0) + u16(w) + u16(h);
    const QByteArray avih = u32(1000000 / fps) + u32((frameBytes + slice * 2) * fps) + u32(0) + u32(0x10) + u32(frames)
                            + u32(0) + u32(2) + u32(frameBytes) + u32(w) + u32(h) + QByteArray(16, '\0');
    const QByteArray vids = QByteArray("vidsDIB ") + u32(0) + u16(0) + u16(0) + u32(0) + u32(1) + u32(fps) + u32(0)
                            + u32(frames) + u32(frameBytes) + u32(0xFFFFFFFF) + u32(0) + rect;
    const QByteArray bitmap = u32(40) + u32(w) + u32(h) + u16(1) + u16(24) + u32(0) + u32(frameBytes) + u32(0) + u32(0)
                              + u32(0) + u32(0);
    const QByteArray auds = QByteArray("auds") + u32(0) + u32(0) + u16(0) + u16(0) + u32(0) + u32(2) + u32(rate * 2)
                            + u32(0) + u32(quint32(frames * slice)) + u32(slice * 2) + u32(0xFFFFFFFF) + u32(2) + rect;
    const QByteArray pcm = u16(1) + u16(1) + u32(rate) + u32(rate * 2) + u16(2) + u16(16);
    const QByteArray hdrl = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", vids) + chunk("strf", bitmap))
                                             + list("strl", chunk("strh", auds) + chunk("strf", pcm)));
    QByteArray movi, index;
    for (int f = 0; f < frames; ++f) {
        QByteArray picture(frameBytes, char(f * 25));
        QByteArray sound;
        for (int i = 0; i < slice; ++i) {
            const auto v = qint16(std::lround(16000.0 * std::sin(2 * M_PI * 440.0 * (f * slice + i) / rate)));
            sound += u16(quint16(v));
        }
        for (auto [id, data] : {std::pair{"00db", picture}, std::pair{"01wb", sound}}) {
            index += QByteArray(id, 4) + u32(0x10) + u32(quint32(movi.size() + 4)) + u32(quint32(data.size()));
            movi += chunk(id, data);
        }
    }
    const QByteArray body = QByteArray("AVI ") + hdrl + list("movi", movi) + chunk("idx1", index);
    out = QByteArray("RIFF") + u32(quint32(body.size())) + body;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

inline QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    for (char& c : bytes)
        c = char(rng.bounded(256));
    return bytes;
}

// Creates `path` with `content`: nothing for a null content, a folder for "<dir>".
inline bool makeFile(const QString& path, const QByteArray& content)
{
    if (content.isNull())
        return true;
    if (content == "<dir>")
        return QDir().mkpath(path);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

struct Burst
{
    int startMs = 0;
    int lengthMs = 0;
    int endMs() const { return startMs + lengthMs; }
};

class SinkRecorder
{
public:
    static constexpr int Rate = 8000;
    static constexpr int WindowMs = 10;

    // Empty when a test sound server can be recorded; otherwise why not.
    static QString unavailable()
    {
        if (qEnvironmentVariableIsEmpty("PRAVENTO_TEST_SINK"))
            return QStringLiteral("no test sound server (PRAVENTO_TEST_SINK is not set)");
        QProcess info;
        info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        if (!info.waitForFinished(5000) || info.exitStatus() != QProcess::NormalExit || info.exitCode() != 0)
            return QStringLiteral("the test sound server does not answer");
        return {};
    }

    explicit SinkRecorder(const QString& file)
        : m_file(file)
    {
    }
    ~SinkRecorder() { stop(); }

    // Starts recording; returns once samples are arriving.
    bool start()
    {
        QFile::remove(m_file);
        m_process.setStandardOutputFile(m_file);
        m_process.start(QStringLiteral("parec"),
                        {QStringLiteral("-d"), qEnvironmentVariable("PRAVENTO_TEST_SINK") + QStringLiteral(".monitor"),
                         QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(Rate),
                         QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10")});
        if (!m_process.waitForStarted(5000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (QFileInfo(m_file).size() < 2 * Rate / 10) { // a tenth of a second in
            if (waited.elapsed() > 5000 || m_process.state() != QProcess::Running)
                return false;
            QThread::msleep(10);
        }
        return true;
    }

    // Milliseconds recorded so far: marks a moment of the test on the recording's time line.
    int elapsedMs() const { return int(QFileInfo(m_file).size() / 2 * 1000 / Rate); }

    // Stops recording and finds the bursts: stretches whose 10 ms windows are louder than
    // `threshold` (RMS, of full scale 32767), pauses shorter than `joinMs` bridged.
    QList<Burst> stop(double threshold = 300, int joinMs = 150)
    {
        if (m_process.state() != QProcess::NotRunning) {
            QThread::msleep(150); // let the last played samples reach the monitor
            m_process.terminate();
            m_process.waitForFinished(3000);
        }
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray raw = file.readAll();
        const int window = Rate * WindowMs / 1000;
        const auto* s = reinterpret_cast<const qint16*>(raw.constData());
        const qsizetype n = raw.size() / 2;
        QList<Burst> bursts;
        int quiet = 0;
        for (qsizetype start = 0; start + window <= n; start += window) {
            double sum = 0;
            for (int i = 0; i < window; ++i) {
                const double v = qFromLittleEndian(s[start + i]);
                sum += v * v;
            }
            const bool loud = std::sqrt(sum / window) > threshold;
            const int at = int(start * 1000 / Rate);
            if (loud) {
                if (!bursts.isEmpty() && quiet * WindowMs < joinMs)
                    bursts.last().lengthMs = at + WindowMs - bursts.last().startMs;
                else
                    bursts.append({at, WindowMs});
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        return bursts;
    }

private:
    QString m_file;
    QProcess m_process;
};

// Describes bursts for failure messages.
inline QString describe(const QList<Burst>& bursts)
{
    QStringList parts;
    for (const Burst& b : bursts)
        parts << QStringLiteral("%1+%2ms").arg(b.startMs).arg(b.lengthMs);
    return parts.isEmpty() ? QStringLiteral("silence") : parts.join(QLatin1Char(' '));
}

} // namespace SoundCheck
