#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The engines the multimedia device plays with. The device decides what may be opened and
// when a command ends; an engine only loads, plays and stops. Outcomes are MMControl's
// NotifyCode values.

// Plays wave files. Every call comes from the device's thread.
class SoundEngine
{
public:
    using Finish = std::function<void(int code)>;

    virtual ~SoundEngine() = default;

    // Loads the wave file at `path`, forgetting any other. With `wait`, returns the outcome
    // once it is loaded; without, returns 0 at once.
    virtual int open(const QString& path, bool wait) = 0;
    // Plays what is open from its start. With `wait`, returns the outcome once the sound has
    // ended, and the calling thread handles no event meanwhile (timers included); without,
    // returns 0 at once and `ended` receives the outcome later, on any thread.
    virtual int play(bool wait, const Finish& ended) = 0;
    // Stops and forgets the file; a play under way ends as Aborted before it returns. With
    // nothing under way, the file may be forgotten just after it returns, before any command
    // that follows.
    virtual void close() = 0;
    // A play of the wave file at `path` is due within a second or two: the engine gets its
    // output ready for it now, so that the play does not wait on the sound server. An empty
    // path gives that up; so do a play that uses it and a few seconds without one. A close
    // keeps it, as the play that follows opens the file anew. Returns at once.
    virtual void standBy(const QString& path) = 0;
};

// Shows a video in a window of its own and plays its sound, on the device's thread. (A QObject
// for its owner's sake, without meta-object of its own: the engines may come from a module
// loaded at run time, which must not hold a second copy of one.)
class VideoEngine : public QObject
{
public:
    using QObject::QObject;
    using Ended = std::function<void(int code)>;

    // Loads the file; `title` captions the window.
    virtual void open(const QString& path, const QString& title) = 0;
    // Shows the window and plays.
    virtual void play() = 0;
    // Stops and hides the window; the file stays loaded.
    virtual void stop() = 0;
    // Stops, hides the window and forgets the file.
    virtual void close() = 0;
    virtual bool isPlaying() const = 0;
    // How far the play has come (ms); it stands still when the picture does.
    virtual qint64 position() const = 0;

    // Called on the device's thread when the video has played to its end (Successful) or
    // cannot be played (Failure).
    void setEnded(Ended ended) { m_ended = std::move(ended); }

protected:
    void reportEnded(int code)
    {
        if (m_ended)
            m_ended(code);
    }

private:
    Ended m_ended;
};

// Makes the engines, one of each kind per device.
class MediaEngines
{
public:
    virtual ~MediaEngines() = default;

    virtual std::unique_ptr<SoundEngine> createSound() = 0;
    virtual std::unique_ptr<VideoEngine> createVideo() = 0;
};
