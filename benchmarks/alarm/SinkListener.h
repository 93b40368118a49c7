#pragma once

// Reads a sound server's sink monitor on its own thread (through parec) and notes when sound
// first arrives after a mark: how the benchmarks tell when a sound was really heard.
#include <QDateTime>
#include <QString>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

class SinkListener
{
public:
    explicit SinkListener(const QString& sink)
    {
        const QByteArray command = "exec parec -d " + sink.toLocal8Bit()
                                   + ".monitor --format=s16le --rate=48000 --channels=1 --latency-msec=5";
        m_pipe = popen(command.constData(), "r");
        if (m_pipe)
            m_thread = std::thread([this] { run(); });
    }
    ~SinkListener()
    {
        m_stop = true;
        if (m_pipe)
            pclose(m_pipe); // ends parec; the reader's fread returns
        if (m_thread.joinable())
            m_thread.join();
    }
    bool ok() const { return m_pipe != nullptr; }

    // Looks for sound from `ms` (wall clock) on.
    void listenFrom(qint64 ms)
    {
        std::lock_guard lock(m_mutex);
        m_from = ms;
        m_onset = -1;
    }
    qint64 onset() const
    {
        std::lock_guard lock(m_mutex);
        return m_onset;
    }

private:
    static constexpr int Rate = 48000;
    static constexpr int Loud = 1000; // of 32767: well above the null sink's silence (exact zeros)

    void run()
    {
        qint16 chunk[240]; // 5 ms
        while (!m_stop) {
            const size_t n = fread(chunk, sizeof(qint16), std::size(chunk), m_pipe);
            if (n == 0)
                return;
            const qint64 readAt = QDateTime::currentMSecsSinceEpoch();
            std::lock_guard lock(m_mutex);
            if (m_from < 0 || m_onset >= 0 || readAt < m_from)
                continue;
            for (size_t i = 0; i < n; ++i) {
                if (std::abs(int(chunk[i])) > Loud) {
                    // The sample reached the monitor this long before the read returned.
                    m_onset = readAt - qint64(n - i) * 1000 / Rate;
                    break;
                }
            }
        }
    }

    FILE* m_pipe = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    qint64 m_from = -1;
    qint64 m_onset = -1;
};
