// bench_alarm_latency [rounds] [sound.wav] [sink|effect]: sets the alarm a couple of seconds ahead of the real
// clock (only read), lets the clock's ticker ring it, and measures at the sound server's sink
// monitor how long after the alarm second's boundary the sound begins; then again, round after
// round (10 unless told). Prints each round and the median and maximum. Needs a sound server whose
// default sink is PRAVENTO_TEST_SINK (run.sh starts a private one). "effect" plays through
// QSoundEffect instead of the program's own engine (the hand-fed audio sink), for comparison.
#include "SoundEffectEngine.h"

#include "clock/AlarmFrame.h"
#include "clock/SecondTicker.h"
#include "platform/SystemClock.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QRadioButton>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

constexpr int Rate = 48000;
constexpr int Loud = 1000; // of 32767: well above the null sink's silence (exact zeros)

// Reads the sink monitor on its own thread and notes when sound first arrives after a mark.
class Listener
{
public:
    explicit Listener(const QString& sink)
    {
        const QByteArray command = "exec parec -d " + sink.toLocal8Bit()
                                   + ".monitor --format=s16le --rate=48000 --channels=1 --latency-msec=5";
        m_pipe = popen(command.constData(), "r");
        if (m_pipe)
            m_thread = std::thread([this] { run(); });
    }
    ~Listener()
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

// The program's engines, with the sound played by QSoundEffect.
class EffectEngines : public MediaEngines
{
public:
    explicit EffectEngines(MediaEngines* video)
        : m_video(video)
    {
    }
    std::unique_ptr<SoundEngine> createSound() override { return std::make_unique<SoundEffectEngine>(); }
    std::unique_ptr<VideoEngine> createVideo() override { return m_video->createVideo(); }

private:
    MediaEngines* m_video;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each round shows as it ends
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;
    const QString sound = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                   : AlarmFrame::defaultSoundPath(QDir::currentPath());
    const QString sink = qEnvironmentVariable("PRAVENTO_TEST_SINK", "null");

    Listener listener(sink);
    if (!listener.ok()) {
        std::fprintf(stderr, "cannot record %s.monitor\n", qPrintable(sink));
        return 1;
    }

    const bool effect = argc > 3 && QByteArray(argv[3]) == "effect";

    LinuxPlatform platform({QStringLiteral(PV_MEDIA_MODULE_DIR)});
    Platform context = platform.context();
    EffectEngines effectEngines(context.media);
    if (effect)
        context.media = &effectEngines;
    QWidget window;
    AlarmFrame alarm(context, &window);
    alarm.prepareDevice();
    alarm.setSoundPath(sound);
    alarm.findChild<QRadioButton*>("OptAlarm(1)")->click();
    SystemClock* clock = context.clock;
    std::printf("sound %s, sink %s.monitor, engine %s\n", qPrintable(sound), qPrintable(sink),
                effect ? "QSoundEffect" : "audio sink fed by hand");

    QList<qint64> latencies;
    int silentRounds = 0;
    QTime alarmTime;
    qint64 boundary = 0;
    // The first alarm comes a few seconds after start, when a running program has met the sound
    // server (the device does so shortly after start-up); then one every two or three seconds.
    const auto setNext = [&] {
        const QDateTime at = clock->now().addSecs(latencies.isEmpty() ? 5 : 2);
        alarmTime = QTime(at.time().hour(), at.time().minute(), at.time().second());
        boundary = at.toMSecsSinceEpoch() / 1000 * 1000;
        listener.listenFrom(boundary - 200); // the tail of the previous ring is over by then
    };
    setNext();

    SecondTicker timer1(clock);
    QObject::connect(&timer1, &SecondTicker::tick, [&](const QDateTime& now) {
        const qint64 tickLate = now.toMSecsSinceEpoch() - boundary;
        const bool due = now.toMSecsSinceEpoch() >= boundary;
        alarm.tick(now, alarmTime);
        if (!due)
            return;
        const qint64 onset = listener.onset();
        if (onset < 0) {
            ++silentRounds;
            std::printf("round %lld: no sound heard\n", static_cast<long long>(latencies.size() + silentRounds));
        } else {
            latencies << onset - boundary;
            std::printf("round %lld: tick %lld ms after the second, sound %lld ms after it\n",
                        static_cast<long long>(latencies.size() + silentRounds), static_cast<long long>(tickLate),
                        static_cast<long long>(onset - boundary));
        }
        if (latencies.size() + silentRounds >= rounds)
            app.quit();
        else
            setNext();
    });
    app.exec();

    if (latencies.isEmpty())
        return 1;
    QList<qint64> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    std::printf("alarm second to sound at the sink monitor, %lld rounds heard (%d silent): median %lld ms, "
                "max %lld ms (first round %lld ms)\n",
                static_cast<long long>(sorted.size()), silentRounds, static_cast<long long>(sorted[sorted.size() / 2]),
                static_cast<long long>(sorted.last()), static_cast<long long>(latencies.first()));
    return 0;
}
