#pragma once

#include "platform/MMControl.h"
#include "platform/MediaEngine.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <functional>

// The multimedia device's engines as doubles. Every engine made records its calls in the one
// list below. A waiting play "lasts" while `duringPlay` runs, then ends with `playOutcome`; a
// play that does not wait stays under way until the test ends it (endPlay) or a close aborts it.
class FakeMedia : public MediaEngines
{
public:
    struct Call
    {
        QString command; // "open", "play", "close", "stand by"; for videos "video open", "video play", ...
        QString path;    // what "open" or "stand by" was given
        bool wait = false;
    };

    QList<Call> calls;
    int openOutcome = MMControl::Successful;
    int playOutcome = MMControl::Successful;
    std::function<void()> duringPlay;
    int soundEngines = 0;

    int count(const QString& command) const
    {
        return int(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.command == command; }));
    }
    QStringList opened() const
    {
        QStringList paths;
        for (const Call& c : calls)
            if (c.command.endsWith(QLatin1String("open")))
                paths << c.path;
        return paths;
    }
    bool playing() const { return bool(m_pendingPlay); }
    // Ends the play under way as the engine would, from its own thread.
    void endPlay(int code)
    {
        if (auto ended = std::exchange(m_pendingPlay, nullptr))
            ended(code);
    }

    class Sound : public SoundEngine
    {
    public:
        explicit Sound(FakeMedia& media)
            : m_media(media)
        {
        }
        int open(const QString& path, bool wait) override
        {
            m_media.calls.append({QStringLiteral("open"), path, wait});
            return wait ? m_media.openOutcome : 0;
        }
        int play(bool wait, const Finish& ended) override
        {
            m_media.calls.append({QStringLiteral("play"), {}, wait});
            // A new play supersedes one under way.
            m_media.endPlay(MMControl::Superseded);
            if (!wait) {
                m_media.m_pendingPlay = ended;
                return 0;
            }
            if (m_media.duringPlay)
                m_media.duringPlay();
            return m_media.playOutcome;
        }
        void close() override
        {
            m_media.calls.append({QStringLiteral("close"), {}, true});
            m_media.endPlay(MMControl::Aborted);
        }
        void standBy(const QString& path) override { m_media.calls.append({QStringLiteral("stand by"), path, false}); }

    private:
        FakeMedia& m_media;
    };

    class Video : public VideoEngine
    {
    public:
        explicit Video(FakeMedia& media)
            : m_media(media)
        {
        }
        void open(const QString& path, const QString& title) override
        {
            m_media.calls.append({QStringLiteral("video open"), path, false});
            m_media.videoTitle = title;
        }
        void play() override
        {
            m_media.calls.append({QStringLiteral("video play"), {}, false});
            m_playing = true;
        }
        void stop() override
        {
            m_media.calls.append({QStringLiteral("video stop"), {}, false});
            m_playing = false;
        }
        void close() override
        {
            m_media.calls.append({QStringLiteral("video close"), {}, false});
            m_playing = false;
        }
        bool isPlaying() const override { return m_playing; }
        qint64 position() const override { return m_media.videoPosition; }
        // The end the player reports.
        void report(int code) { reportEnded(code); }

    private:
        FakeMedia& m_media;
        bool m_playing = false;
    };

    QString videoTitle;
    qint64 videoPosition = 0;
    Video* video = nullptr; // the last video engine made

    std::unique_ptr<SoundEngine> createSound() override
    {
        ++soundEngines;
        return std::make_unique<Sound>(*this);
    }
    std::unique_ptr<VideoEngine> createVideo() override
    {
        auto made = std::make_unique<Video>(*this);
        video = made.get();
        return made;
    }

private:
    SoundEngine::Finish m_pendingPlay;
};
