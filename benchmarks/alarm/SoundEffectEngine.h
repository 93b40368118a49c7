#pragma once

#include "platform/MediaEngine.h"

#include <QThread>

class QSoundEffect;

// The alarm's sound engine on QSoundEffect instead of the hand-fed audio sink, kept beside the
// benchmark to compare the two: a sound effect on a thread of its own, waited for without
// handling the caller's events.
class SoundEffectEngine : public SoundEngine
{
public:
    SoundEffectEngine();
    ~SoundEffectEngine() override;

    int open(const QString& path, bool wait) override;
    int play(bool wait, const Finish& ended) override;
    void close() override;
    // A sound effect loads its file at the open: nothing to get ready ahead.
    void standBy(const QString&) override {}

private:
    int run(const std::function<void(const Finish&)>& command, bool wait, const Finish& later);

    QThread m_thread;
    QObject* m_context = nullptr; // lives on m_thread
    QSoundEffect* m_effect = nullptr;
    Finish m_onLoaded;
    Finish m_onPlayed;
};
