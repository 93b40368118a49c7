#include "platform/MMControl.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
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
    // has shown no progress for twice the stall limit (it has hung: the caller goes on).
    int wait(const std::atomic<qint64>& lastProgress)
    {
        std::unique_lock lock(m_mutex);
        while (!m_finished) {
            m_changed.wait_for(lock, std::chrono::milliseconds(100));
            if (!m_finished && steadyMs() - lastProgress.load() > 2 * StallLimit)
                return MMControl::Failure;
        }
        return m_code;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_finished = false;
    int m_code = 0;
};

using Finish = std::function<void(int)>;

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
    }

    void open(const QString& path, const Finish& loaded)
    {
        prepare();
        close();
        touch();
        m_state = State::Loading;
        m_onLoaded = loaded;
        m_watchdog->start();
        m_player->setSource(QUrl::fromLocalFile(path));
        statusChanged(m_player->mediaStatus());
    }

    void play(const Finish& ended)
    {
        switch (m_state) {
        case State::Closed:
        case State::Failed:
            ended(MMControl::Failure);
            return;
        case State::Playing:
            // Already playing: this request supersedes the running one.
            finishPlay(MMControl::Superseded);
            break;
        case State::Loading:
            m_onPlayed = ended;
            m_playWhenLoaded = true;
            return;
        case State::Ready:
            break;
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
        if (m_state != State::Closed) {
            m_player->stop();
            m_player->setSource(QUrl());
        }
        m_state = State::Closed;
    }

private:
    enum class State
    {
        Closed,
        Loading,
        Ready,
        Failed,
        Playing
    };

    void touch() { m_progress.store(steadyMs()); }

    void start()
    {
        touch();
        m_state = State::Playing;
        m_playing.start();
        m_replayed = false;
        m_watchdog->start();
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
        case QMediaPlayer::InvalidMedia:
            failed();
            return;
        default:
            return;
        }
    }

    void failed()
    {
        if (m_state == State::Closed || m_state == State::Failed)
            return;
        m_watchdog->stop();
        m_player->stop();
        m_state = State::Failed;
        m_playWhenLoaded = false;
        finishLoad(MMControl::Failure);
        finishPlay(MMControl::Failure);
    }

    void checkStall()
    {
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
    State m_state = State::Closed;
    bool m_playWhenLoaded = false;
    QElapsedTimer m_playing;
    bool m_replayed = false;
    Finish m_onLoaded;
    Finish m_onPlayed;
};

bool isWaveFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

} // namespace

// The sound device's own thread: the player lives there, so a waiting "Play" can hold the
// control's thread without any event being handled on it while the sound goes on.
class MMControl::SoundThread
{
    static constexpr int PrepareDelayMs = 1500;

public:
    SoundThread()
    {
        m_progress.store(steadyMs());
        m_worker = new SoundWorker(m_progress);
        m_worker->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread.setObjectName(QStringLiteral("MMControl sound"));
        m_thread.start();
        // Meet the sound server soon, so that the first play starts without that delay, but
        // not while the program's windows are still being built: loading the media framework
        // would slow the start-up down.
        SoundWorker* w = m_worker;
        QTimer::singleShot(PrepareDelayMs, w, [w] { w->prepare(); });
    }

    ~SoundThread()
    {
        post([](SoundWorker* w) { w->close(); });
        m_thread.quit();
        m_thread.wait(3 * StallLimit);
    }

    // Runs `command` on the sound thread; with `wait`, blocks until it calls its finish and
    // returns the code. Without, `later` receives the code on the sound thread.
    int run(const std::function<void(SoundWorker*, const Finish&)>& command, bool wait, const Finish& later)
    {
        if (!wait) {
            post([command, later](SoundWorker* w) { command(w, later); });
            return 0;
        }
        auto completion = std::make_shared<Completion>();
        m_progress.store(steadyMs());
        post([command, completion](SoundWorker* w) {
            command(w, [completion](int code) { completion->finish(code); });
        });
        return completion->wait(m_progress);
    }

    void post(const std::function<void(SoundWorker*)>& f)
    {
        SoundWorker* w = m_worker;
        QMetaObject::invokeMethod(w, [w, f] { f(w); }, Qt::QueuedConnection);
    }

private:
    std::atomic<qint64> m_progress;
    QThread m_thread;
    SoundWorker* m_worker;
};

MMControl::MMControl(QObject* parent)
    : QObject(parent)
    , m_sound(std::make_unique<SoundThread>())
{
}

MMControl::~MMControl()
{
    close();
}

void MMControl::setCommand(const QString& command)
{
    m_command = command;
    const QString word = command.trimmed().toLower();
    if (word == QLatin1String("open"))
        open();
    else if (word == QLatin1String("play"))
        play();
    else if (word == QLatin1String("close"))
        close();
}

MMControl::Device MMControl::deviceFor(const QString& type, const QString& fileName)
{
    const QString t = type.trimmed().toLower();
    if (t == QLatin1String("waveaudio"))
        return Device::Sound;
    if (t == QLatin1String("avivideo"))
        return Device::Video;
    if (!t.isEmpty())
        return Device::None;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("wav"))
        return Device::Sound;
    if (suffix == QLatin1String("avi"))
        return Device::Video;
    return Device::None;
}

void MMControl::open()
{
    close();
    const Device device = deviceFor(m_deviceType, m_fileName);
    const QFileInfo info(m_fileName);
    // Only what the device can read is handed to the player: no folder, no missing
    // file, and for sound only a RIFF wave file.
    if (device == Device::None || !info.isFile() || !info.isReadable())
        return;
    if (device == Device::Sound) {
        if (!isWaveFile(m_fileName))
            return;
        m_open = Device::Sound;
        const QString path = info.absoluteFilePath();
        m_sound->run([path](SoundWorker* w, const Finish& f) { w->open(path, f); }, m_wait, [](int) {});
        return;
    }
    m_open = Device::Video;
    if (!m_videoPlayer) {
        m_videoPlayer = new QMediaPlayer(this);
        m_videoAudio = new QAudioOutput(this);
        m_videoPlayer->setAudioOutput(m_videoAudio);
        m_videoWindow = std::make_unique<QVideoWidget>();
        m_videoWindow->setAttribute(Qt::WA_QuitOnClose, false);
        m_videoPlayer->setVideoOutput(m_videoWindow.get());
        connect(m_videoPlayer, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia)
                videoEnded(Successful);
            else if (s == QMediaPlayer::InvalidMedia)
                videoEnded(Failure);
        });
        connect(m_videoPlayer, &QMediaPlayer::errorOccurred, this, [this] { videoEnded(Failure); });
    }
    m_videoWindow->setWindowTitle(info.fileName());
    m_videoPlayer->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
}

void MMControl::play()
{
    if (m_open == Device::Sound) {
        QPointer<MMControl> self(this);
        const bool notify = m_notify;
        const Finish later = [self, notify](int code) {
            if (notify)
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [self, code] {
                        if (self)
                            emit self->done(code);
                    },
                    Qt::QueuedConnection);
        };
        const int code = m_sound->run([](SoundWorker* w, const Finish& f) { w->play(f); }, m_wait, later);
        if (m_wait && m_notify)
            notifyLater(code);
        return;
    }
    if (m_open == Device::Video) {
        m_videoWindow->show();
        m_videoPlayer->play();
        if (m_wait) {
            // A video is drawn by this thread's events, so waiting for one lets paint and
            // player events through, but no input; a picture that stops moving is given up.
            QElapsedTimer still;
            still.start();
            qint64 position = -1;
            while (m_open == Device::Video && m_videoPlayer->playbackState() == QMediaPlayer::PlayingState) {
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents,
                                                100);
                if (m_videoPlayer->position() != position) {
                    position = m_videoPlayer->position();
                    still.restart();
                } else if (still.elapsed() > StallLimit) {
                    videoEnded(Failure);
                }
            }
        }
        return;
    }
    // Nothing is open: the play ends at once, without sound.
    if (m_notify && !m_wait)
        notifyLater(Failure);
}

void MMControl::videoEnded(int code)
{
    if (m_open != Device::Video)
        return;
    m_videoPlayer->stop();
    m_videoWindow->hide();
    if (m_notify)
        notifyLater(code);
}

void MMControl::close()
{
    const Device was = std::exchange(m_open, Device::None);
    if (was == Device::Sound) {
        m_sound->run([](SoundWorker* w, const Finish& f) {
            w->close();
            f(Successful);
        }, true, {});
    } else if (was == Device::Video) {
        const bool playing = m_videoPlayer->playbackState() == QMediaPlayer::PlayingState;
        m_videoPlayer->stop();
        m_videoPlayer->setSource(QUrl());
        m_videoWindow->hide();
        if (playing && m_notify)
            notifyLater(Aborted);
    }
}

void MMControl::notifyLater(int code)
{
    QMetaObject::invokeMethod(this, [this, code] { emit done(code); }, Qt::QueuedConnection);
}
