#pragma once

#include "platform/MediaEngine.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QVideoWidget;

// Plays a video through Qt Multimedia in a window of its own, drawn by the caller's thread.
class QtVideoEngine : public VideoEngine
{
    Q_OBJECT

public:
    explicit QtVideoEngine(QObject* parent = nullptr);
    ~QtVideoEngine() override;

    void open(const QString& path, const QString& title) override;
    void play() override;
    void stop() override;
    void close() override;
    bool isPlaying() const override;
    qint64 position() const override;

private:
    QMediaPlayer* m_player;
    QAudioOutput* m_audio;
    std::unique_ptr<QVideoWidget> m_window;
};
