/*
 * Wraps a QMediaPlayer that sends sound to a QAudioOutput and pictures to a separate QVideoWidget
 * window, and turns the player's end, invalid-media and error signals into reportEnded with
 * Successful or Failure. open only sets the title and source. play shows the window and starts
 * playback. stop and close both stop and hide, and close also clears the source.
 */
#include "platform/linux/QtVideoEngine.h"

#include "platform/MMControl.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

QtVideoEngine::QtVideoEngine(QObject* parent)
    : VideoEngine(parent)
    , m_player(new QMediaPlayer(this))
    , m_audio(new QAudioOutput(this))
    , m_window(std::make_unique<QVideoWidget>())
{
    m_player->setAudioOutput(m_audio);
    // The video's window is not one of the program's: closing it must not end the program.
    m_window->setAttribute(Qt::WA_QuitOnClose, false);
    m_player->setVideoOutput(m_window.get());
    // Other statuses such as loading or buffering are ignored, so only the end of the media or an
    // unusable source ends the playback.
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia)
            reportEnded(MMControl::Successful);
        else if (s == QMediaPlayer::InvalidMedia)
            reportEnded(MMControl::Failure);
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this] { reportEnded(MMControl::Failure); });
}

QtVideoEngine::~QtVideoEngine() = default;

void QtVideoEngine::open(const QString& path, const QString& title)
{
    m_window->setWindowTitle(title);
    m_player->setSource(QUrl::fromLocalFile(path));
}

void QtVideoEngine::play()
{
    m_window->show();
    m_player->play();
}

void QtVideoEngine::stop()
{
    m_player->stop();
    m_window->hide();
}

void QtVideoEngine::close()
{
    m_player->stop();
    m_player->setSource(QUrl());
    m_window->hide();
}

bool QtVideoEngine::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

qint64 QtVideoEngine::position() const
{
    return m_player->position();
}
