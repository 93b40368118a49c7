#pragma once

#include "platform/MediaEngine.h"

#include <memory>

// Plays wave files through Qt Multimedia on a thread of its own, so that a waiting play can hold
// the caller's thread without any of its events being handled while the sound goes on. Plain
// PCM files are fed to an audio sink with a short buffer; anything else goes to a media player.
class QtSoundEngine : public SoundEngine
{
public:
    QtSoundEngine();
    ~QtSoundEngine() override;

    int open(const QString& path, bool wait) override;
    int play(bool wait, const Finish& ended) override;
    void close() override;
    void standBy(const QString& path) override;

private:
    class SoundThread;
    std::unique_ptr<SoundThread> m_thread;
};
