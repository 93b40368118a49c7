// bench_alarm_latency [rounds] [sound.wav] [sink|effect]: sets the alarm a couple of seconds ahead of the real
// clock (only read), lets the clock's ticker ring it, and measures at the sound server's sink
// monitor how long after the alarm second's boundary the sound begins; then again, round after
// round (10 unless told). Prints each round and the median and maximum. Needs a sound server whose
// default sink is PRAVENTO_TEST_SINK (run.sh starts a private one). "effect" plays through
// QSoundEffect instead of the program's own engine (the hand-fed audio sink), for comparison.
#include "SinkListener.h"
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
#include <cstdio>
#include <cstdlib>

namespace {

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

    SinkListener listener(sink);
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

    SecondTicker timer1(clock, *context.timers);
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
