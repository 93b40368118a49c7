#include "platform/linux/QtSoundEngine.h"

#include "platform/MMControl.h"
#include "platform/WavFile.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// A player that shows no sign of life for this long is given up (ms). Loading a file and
// each stretch of playback report progress well within it.
constexpr qint64 StallLimit = 5000;

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The end of one command on the sound thread, which the control's thread may wait for.
class Completion
{
public:
    void finish(int code)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_finished)
                return;
            m_finished = true;
            m_code = code;
        }
        m_changed.notify_all();
    }

    // Blocks without handling any event until the command ends, or until the sound thread
    // has shown no progress for twice the stall limit (it has hung: the caller goes on, and
    // `ended` is false).
    int wait(const std::atomic<qint64>& lastProgress, bool& ended)
    {
        std::unique_lock lock(m_mutex);
        ended = false;
        while (!m_finished) {
            m_changed.wait_for(lock, std::chrono::milliseconds(100));
            if (!m_finished && steadyMs() - lastProgress.load() > 2 * StallLimit)
                return MMControl::Failure;
        }
        ended = true;
        return m_code;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_finished = false;
    int m_code = 0;
};

using Finish = SoundEngine::Finish;

// The samples of a plain PCM wave file, ready for an audio sink.
struct PcmSound
{
    QAudioFormat format;
    QByteArray samples;
};

// A wave file that holds plain PCM, read for an audio sink; anything else gives false and is
// left to the media player.
bool readPcmWave(const QString& path, PcmSound& out)
{
    const std::optional<WavPcm> wav = WavPcm::read(path);
    if (!wav)
        return false;
    out.format.setSampleRate(wav->sampleRate);
    out.format.setChannelCount(wav->channels);
    out.format.setSampleFormat(wav->bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    out.samples = wav->samples;
    return true;
}

// Lives on the sound thread: one media player with its audio output, reused from file to file.
class SoundWorker : public QObject
{
public:
    explicit SoundWorker(std::atomic<qint64>& progress)
        : m_progress(progress)
    {
    }

    void prepare()
    {
        if (m_player)
            return;
        m_player = new QMediaPlayer(this);
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &SoundWorker::statusChanged);
        connect(m_player, &QMediaPlayer::errorOccurred, this, [this] { failed(); });
        connect(m_player, &QMediaPlayer::positionChanged, this, [this] { touch(); });
        m_watchdog = new QTimer(this);
        m_watchdog->setInterval(250);
        connect(m_watchdog, &QTimer::timeout, this, &SoundWorker::checkStall);
        m_feeder = new QTimer(this);
        m_feeder->setInterval(30);
        m_feeder->setTimerType(Qt::PreciseTimer);
        connect(m_feeder, &QTimer::timeout, this, &SoundWorker::feedPcm);
        m_spareLimit = new QTimer(this);
        m_spareLimit->setSingleShot(true);
        m_spareLimit->setInterval(SpareLimitMs);
        connect(m_spareLimit, &QTimer::timeout, this, &SoundWorker::releaseSpare);
        // Meets the sound server now rather than at the first play.
        m_output->device();
        QMediaDevices::defaultAudioOutput();
    }

    void open(const QString& path, const Finish& loaded)
    {
        prepare();
        close();
        touch();
        m_state = State::Loading;
        m_onLoaded = loaded;
        // Plain PCM goes straight to an audio sink with a short buffer: the media player's
        // own buffering would hold the start of the sound back for a good part of a second.
        m_outputDevice = QMediaDevices::defaultAudioOutput();
        m_usePcm = !m_outputDevice.isNull() && readPcmWave(path, m_pcm);
        if (m_usePcm) {
            m_state = State::Ready;
            finishLoad(MMControl::Successful);
            return;
        }
        m_pcm = {};
        m_watchdog->start();
        m_player->setSource(QUrl::fromLocalFile(path));
        statusChanged(m_player->mediaStatus());
    }

    void play(const Finish& ended)
    {
        switch (m_state) {
        case State::Closed:
        case State::Failed: ended(MMControl::Failure); return;
        case State::Playing:
            // Already playing: this request supersedes the running one.
            finishPlay(MMControl::Superseded);
            break;
        case State::Loading:
            m_onPlayed = ended;
            m_playWhenLoaded = true;
            return;
        case State::Ready: break;
        }
        m_onPlayed = ended;
        start();
    }

    void close()
    {
        if (!m_player)
            return;
        m_watchdog->stop();
        m_playWhenLoaded = false;
        finishLoad(MMControl::Aborted);
        finishPlay(MMControl::Aborted);
        stopPcm();
        if (m_state != State::Closed && !m_usePcm) {
            m_player->stop();
            m_player->setSource(QUrl());
        }
        m_state = State::Closed;
        m_usePcm = false;
        m_pcm = {};
    }

    // A play of `path` is near: a sink for its format is opened and started now, and waits empty
    // (the server plays nothing until samples come), so that the play only writes to it.
    // Opening a stream waits on the server, which a busy machine can keep for 10-20 ms.
    void standBy(const QString& path)
    {
        prepare();
        releaseSpare();
        PcmSound pcm;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (path.isEmpty() || device.isNull() || !readPcmWave(path, pcm))
            return;
        m_spare.sink = openSink(device, pcm.format, m_spare.out);
        if (!m_spare.sink)
            return;
        m_spare.device = device;
        m_spare.format = pcm.format;
        m_spareLimit->start();
    }

private:
    enum class State { Closed, Loading, Ready, Failed, Playing };

    void touch() { m_progress.store(steadyMs()); }

    void start()
    {
        touch();
        m_state = State::Playing;
        m_playing.start();
        m_replayed = false;
        m_watchdog->start();
        if (m_usePcm) {
            startPcm();
            return;
        }
        if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
            m_player->setPosition(0);
        m_player->play();
    }

    void statusChanged(QMediaPlayer::MediaStatus status)
    {
        touch();
        switch (status) {
        case QMediaPlayer::LoadedMedia:
            if (m_state != State::Loading)
                return;
            // A sound device plays sound: a file without an audio stream plays nothing.
            if (!m_player->hasAudio()) {
                failed();
                return;
            }
            m_state = State::Ready;
            m_watchdog->stop();
            finishLoad(MMControl::Successful);
            if (m_playWhenLoaded) {
                m_playWhenLoaded = false;
                start();
            }
            return;
        case QMediaPlayer::EndOfMedia:
            if (m_state != State::Playing)
                return;
            if (!m_replayed && m_player->duration() > 0 && m_playing.elapsed() < m_player->duration() - 250) {
                // Now and then the media framework reports the end of the previous play again
                // just as a new one starts, and the new one stops there: start it once more.
                m_replayed = true;
                m_player->setPosition(0);
                m_player->play();
                return;
            }
            m_player->stop();
            m_state = State::Ready;
            m_watchdog->stop();
            finishPlay(MMControl::Successful);
            return;
        case QMediaPlayer::InvalidMedia: failed(); return;
        default: return;
        }
    }

    // The samples are pushed as the sink makes room, from a short timer: the sink's own pull
    // mode waits for whole 20 ms periods and can stall short of the server's pre-buffer.
    void startPcm()
    {
        stopPcm();
        // A sink that waited empty may report an underrun; only a stopped one has failed.
        if (m_spare.sink && m_spare.device == m_outputDevice && m_spare.format == m_pcm.format
            && m_spare.sink->state() != QAudio::StoppedState) {
            m_spareLimit->stop();
            m_sink = std::exchange(m_spare.sink, nullptr);
            m_pcmOut = std::exchange(m_spare.out, nullptr);
        } else {
            releaseSpare();
            m_sink = openSink(m_outputDevice, m_pcm.format, m_pcmOut);
        }
        m_written = 0;
        m_processed = -1;
        if (!m_sink) {
            failed();
            return;
        }
        connect(m_sink, &QAudioSink::stateChanged, this, &SoundWorker::pcmStateChanged);
        feedPcm();
        if (m_sink)
            m_feeder->start();
    }

    // A started sink with the short buffer, or null if the server refused it.
    QAudioSink* openSink(const QAudioDevice& device, const QAudioFormat& format, QIODevice*& out)
    {
        auto* sink = new QAudioSink(device, format, this);
        sink->setBufferSize(format.bytesForDuration(PcmBufferUs));
        out = sink->start();
        if (out && sink->error() == QAudio::NoError)
            return sink;
        out = nullptr;
        delete sink;
        return nullptr;
    }

    void releaseSpare()
    {
        if (m_spareLimit)
            m_spareLimit->stop();
        m_spare.out = nullptr;
        if (QAudioSink* sink = std::exchange(m_spare.sink, nullptr)) {
            sink->stop();
            delete sink;
        }
    }

    void feedPcm()
    {
        if (m_state != State::Playing || !m_sink)
            return;
        // A silent tail as long as the buffer follows the sound, so that the server starts
        // playing even a very short sound and its last samples leave the buffer.
        const qint64 tail = m_sink->bufferSize();
        const qint64 total = m_pcm.samples.size() + tail;
        while (m_written < total) {
            const qint64 room = std::min<qint64>(m_sink->bytesFree(), total - m_written);
            if (room <= 0)
                break;
            qint64 n;
            if (m_written < m_pcm.samples.size()) {
                n = m_pcmOut->write(m_pcm.samples.constData() + m_written,
                                    std::min<qint64>(room, m_pcm.samples.size() - m_written));
            } else {
                const QByteArray silence(qsizetype(room),
                                         m_pcm.format.sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : 0);
                n = m_pcmOut->write(silence);
            }
            if (n <= 0)
                break;
            m_written += n;
            touch();
        }
        // The sound has ended when the server has played all of it, not just received it.
        const qint64 soundUs = m_pcm.format.durationForBytes(qint32(m_pcm.samples.size()));
        if (m_written >= m_pcm.samples.size()
            && (m_sink->processedUSecs() >= soundUs || m_playing.elapsed() * 1000 > soundUs + 1000000))
            pcmEnded();
    }

    void pcmStateChanged(QAudio::State state)
    {
        if (m_state == State::Playing && m_sink && state == QAudio::StoppedState && m_sink->error() != QAudio::NoError)
            failed();
    }

    void pcmEnded()
    {
        if (m_state != State::Playing)
            return;
        stopPcm();
        m_state = State::Ready;
        m_watchdog->stop();
        finishPlay(MMControl::Successful);
    }

    void stopPcm()
    {
        if (m_feeder)
            m_feeder->stop();
        m_pcmOut = nullptr;
        if (!m_sink)
            return;
        m_sink->disconnect(this);
        m_sink->stop();
        delete m_sink;
        m_sink = nullptr;
    }

    void failed()
    {
        if (m_state == State::Closed || m_state == State::Failed)
            return;
        m_watchdog->stop();
        stopPcm();
        m_player->stop();
        m_state = State::Failed;
        m_playWhenLoaded = false;
        finishLoad(MMControl::Failure);
        finishPlay(MMControl::Failure);
    }

    void checkStall()
    {
        if (m_sink && m_state == State::Playing) {
            const qint64 processed = m_sink->processedUSecs();
            if (processed != m_processed) {
                m_processed = processed;
                touch();
            }
        }
        if (steadyMs() - m_progress.load() > StallLimit)
            failed();
    }

    void finishLoad(int code)
    {
        if (auto f = std::exchange(m_onLoaded, nullptr))
            f(code);
    }
    void finishPlay(int code)
    {
        if (auto f = std::exchange(m_onPlayed, nullptr))
            f(code);
    }

    std::atomic<qint64>& m_progress;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    QTimer* m_watchdog = nullptr;
    // The plain PCM path: the samples, the sink playing them and the wait for the sound's end.
    // The buffer holds four feeds: the server never runs dry between two, and a play costs
    // about 1 % of a core instead of twice that with a 40 ms buffer fed every 10 ms.
    static constexpr int PcmBufferUs = 120000;
    bool m_usePcm = false;
    PcmSound m_pcm;
    QAudioDevice m_outputDevice;
    QAudioSink* m_sink = nullptr;
    QIODevice* m_pcmOut = nullptr;
    qint64 m_written = 0;
    QTimer* m_feeder = nullptr;
    // The sink opened ahead of a near play (standBy), until the play takes it or the limit ends it.
    struct Spare
    {
        QAudioSink* sink = nullptr;
        QIODevice* out = nullptr;
        QAudioDevice device;
        QAudioFormat format;
    } m_spare;
    static constexpr int SpareLimitMs = 4000;
    QTimer* m_spareLimit = nullptr;
    qint64 m_processed = -1;
    State m_state = State::Closed;
    bool m_playWhenLoaded = false;
    QElapsedTimer m_playing;
    bool m_replayed = false;
    Finish m_onLoaded;
    Finish m_onPlayed;
};

} // namespace

// The sound device's own thread: the player lives there, so a waiting "Play" can hold the
// control's thread without any event being handled on it while the sound goes on.
class QtSoundEngine::SoundThread
{
public:
    SoundThread()
    {
        m_progress.store(steadyMs());
        m_worker = new SoundWorker(m_progress);
        m_worker->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread.setObjectName(QStringLiteral("MMControl sound"));
        m_thread.start();
        // The engine is made when a sound is first wanted (an alarm armed, the media viewer
        // opened): meet the sound server at once, so that the first play starts without that
        // delay.
        post([](SoundWorker* w) { w->prepare(); });
    }

    // The thread only runs events, each one short: the close queued here stops what plays,
    // and the thread ends after it. Its last events (the worker's deletion among them) run
    // before the join returns, so nothing of the thread outlives the engine.
    ~SoundThread()
    {
        post([](SoundWorker* w) { w->close(); });
        m_thread.quit();
        m_thread.wait();
    }

    // Runs `command` on the sound thread; with `wait`, blocks until it calls its finish and
    // returns the code. Without, `later` receives the code on the sound thread.
    int run(const std::function<void(SoundWorker*, const Finish&)>& command, bool wait, const Finish& later)
    {
        // Settled only once a command waited for has ended: one not waited for may still run.
        m_settled = false;
        if (!wait) {
            post([command, later](SoundWorker* w) { command(w, later); });
            return 0;
        }
        auto completion = std::make_shared<Completion>();
        m_progress.store(steadyMs());
        post([command, completion](SoundWorker* w) {
            command(w, [completion](int code) { completion->finish(code); });
        });
        return completion->wait(m_progress, m_settled);
    }

    // Whether every command sent has ended on the sound thread, as far as this thread knows.
    bool settled() const { return m_settled; }

    void post(const std::function<void(SoundWorker*)>& f)
    {
        SoundWorker* w = m_worker;
        QMetaObject::invokeMethod(
            w, [w, f] { f(w); }, Qt::QueuedConnection);
    }

private:
    std::atomic<qint64> m_progress;
    bool m_settled = true;
    QThread m_thread;
    SoundWorker* m_worker;
};

QtSoundEngine::QtSoundEngine()
    : m_thread(std::make_unique<SoundThread>())
{
}

QtSoundEngine::~QtSoundEngine() = default;

int QtSoundEngine::open(const QString& path, bool wait)
{
    return m_thread->run([path](SoundWorker* w, const Finish& f) { w->open(path, f); }, wait, [](int) {});
}

int QtSoundEngine::play(bool wait, const Finish& ended)
{
    return m_thread->run([](SoundWorker* w, const Finish& f) { w->play(f); }, wait, ended);
}

void QtSoundEngine::standBy(const QString& path)
{
    m_thread->post([path](SoundWorker* w) { w->standBy(path); });
}

void QtSoundEngine::close()
{
    // Nothing under way (the last open or play was waited for to its end, as the alarm's are):
    // the sound thread forgets the file before the next command, and the caller goes on at
    // once rather than wait for a thread that a busy machine may be slow to schedule.
    if (m_thread->settled()) {
        m_thread->post([](SoundWorker* w) { w->close(); });
        return;
    }
    m_thread->run(
        [](SoundWorker* w, const Finish& f) {
            w->close();
            f(MMControl::Successful);
        },
        true, {});
}
