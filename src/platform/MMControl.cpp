#include "platform/MMControl.h"

#include "platform/ExactFile.h"
#include "platform/MediaEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

// A video whose picture stands still for this long while waiting for it is given up (ms).
constexpr qint64 StallLimit = 5000;

bool isWaveFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

} // namespace

MMControl::MMControl(MediaEngines* engines, QObject* parent)
    : QObject(parent)
    , m_engines(engines)
{
}

MMControl::~MMControl()
{
    close();
}

void MMControl::prepare()
{
    // The engine meets the sound server as soon as it is made.
    if (!m_sound && m_engines)
        m_sound = m_engines->createSound();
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
    // A stand-by is for the play that follows this open: the engine keeps what it made ready
    // for that play (or gives it up by itself), and has read the file by now.
    m_standByFile.reset();
    m_standingBy = false;
    const Device device = deviceFor(m_deviceType, m_fileName);
    // Only what the device can read is handed to the player: no folder, no missing
    // file, and for sound only a RIFF wave file.
    if (device == Device::None)
        return;
    QString path;
    auto file = openExact(m_fileName, m_nativeName, path);
    if (!file)
        return;
    if (device == Device::Sound) {
        prepare();
        if (!m_sound || !isWaveFile(path))
            return;
        m_file = std::move(file);
        m_open = Device::Sound;
        m_sound->open(path, m_wait);
        return;
    }
    if (!m_video) {
        if (!m_engines)
            return;
        m_video = m_engines->createVideo();
        if (!m_video)
            return;
        m_video->setEnded([this](int code) { videoEnded(code); });
    }
    m_file = std::move(file);
    m_open = Device::Video;
    m_video->open(path, QFileInfo(m_fileName).fileName());
}

std::unique_ptr<ExactFile> MMControl::openExact(const QString& name, const QByteArray& nativeName, QString& path)
{
    const QByteArray exact = nativeName.isEmpty() ? QFile::encodeName(name) : nativeName;
    auto file = std::make_unique<ExactFile>(exact);
    if (!file->isOpen())
        return nullptr;
    // A name the text says exactly goes to the engines as it is; another one by the open file.
    path = exact == QFile::encodeName(name) ? QFileInfo(name).absoluteFilePath() : file->reachablePath();
    return file;
}

void MMControl::standBy(const QString& name, const QByteArray& nativeName)
{
    QString path;
    auto file = name.isEmpty() ? nullptr : openExact(name, nativeName, path);
    if (file && !isWaveFile(path))
        file.reset();
    if (file)
        prepare();
    else if (!m_standingBy)
        return; // nothing to give up
    if (!m_sound)
        return;
    m_sound->standBy(file ? path : QString());
    m_standingBy = bool(file);
    // The engine reads the file on its own thread: the name it was given stays valid until the
    // next stand-by.
    m_standByFile = std::move(file);
}

void MMControl::play()
{
    if (m_open == Device::Sound) {
        QPointer<MMControl> self(this);
        const bool notify = m_notify;
        const SoundEngine::Finish later = [self, notify](int code) {
            if (notify)
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, code] {
                        if (self)
                            emit self->done(code);
                    },
                    Qt::QueuedConnection);
        };
        const int code = m_sound->play(m_wait, later);
        if (m_wait && m_notify)
            notifyLater(code);
        return;
    }
    if (m_open == Device::Video) {
        m_video->play();
        if (m_wait) {
            // A video is drawn by this thread's events, so waiting for one lets paint and
            // player events through, but no input; a picture that stops moving is given up.
            QElapsedTimer still;
            still.start();
            qint64 position = -1;
            while (m_open == Device::Video && m_video->isPlaying()) {
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents,
                                                100);
                if (m_video->position() != position) {
                    position = m_video->position();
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
    m_video->stop();
    if (m_notify)
        notifyLater(code);
}

void MMControl::close()
{
    const Device was = std::exchange(m_open, Device::None);
    if (was == Device::Sound) {
        m_sound->close();
    } else if (was == Device::Video) {
        const bool playing = m_video->isPlaying();
        m_video->close();
        if (playing && m_notify)
            notifyLater(Aborted);
    }
    m_file.reset();
}

void MMControl::notifyLater(int code)
{
    QMetaObject::invokeMethod(
        this, [this, code] { emit done(code); }, Qt::QueuedConnection);
}
