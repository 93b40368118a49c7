/*
 * Plays a sound through a QSoundEffect that lives, with its context object, on a thread of its
 * own. Each command is queued onto that thread through run(). The caller either waits up to 10
 * seconds for the command's callback, or passes its own callback to be called later. The effect's
 * status and playing signals finish the pending load and play callbacks, each taken out with
 * std::exchange so it fires at most once.
 */
#include "SoundEffectEngine.h"

#include "platform/MMControl.h"

#include <QSoundEffect>
#include <QUrl>

#include <condition_variable>
#include <mutex>

SoundEffectEngine::SoundEffectEngine()
{
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
    // Blocking, so m_effect exists before the constructor returns and before any command can use
    // it.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            m_effect = new QSoundEffect(m_context);
            QObject::connect(m_effect, &QSoundEffect::statusChanged, m_context, [this] {
                if (m_effect->status() == QSoundEffect::Ready) {
                    if (auto f = std::exchange(m_onLoaded, nullptr))
                        f(MMControl::Successful);
                } else if (m_effect->status() == QSoundEffect::Error) {
                    if (auto f = std::exchange(m_onLoaded, nullptr))
                        f(MMControl::Failure);
                    // An error also ends a pending play with Failure, not only a pending load.
                    if (auto f = std::exchange(m_onPlayed, nullptr))
                        f(MMControl::Failure);
                }
            });
            QObject::connect(m_effect, &QSoundEffect::playingChanged, m_context, [this] {
                if (!m_effect->isPlaying())
                    if (auto f = std::exchange(m_onPlayed, nullptr))
                        f(MMControl::Successful);
            });
        },
        Qt::BlockingQueuedConnection);
}

SoundEffectEngine::~SoundEffectEngine()
{
    // close comes before quit because its waited command needs the thread's event loop still
    // running; otherwise the wait would last the full 10 seconds.
    close();
    m_thread.quit();
    m_thread.wait();
}

int SoundEffectEngine::run(const std::function<void(const Finish&)>& command, bool wait, const Finish& later)
{
    if (!wait) {
        QMetaObject::invokeMethod(m_context, [command, later] { command(later); });
        return 0;
    }
    struct Result
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        int code = 0;
    };
    // Shared, so the callback can still write to it after a timeout has already returned.
    auto result = std::make_shared<Result>();
    QMetaObject::invokeMethod(m_context, [command, result] {
        command([result](int code) {
            std::lock_guard lock(result->mutex);
            result->done = true;
            result->code = code;
            result->changed.notify_all();
        });
    });
    std::unique_lock lock(result->mutex);
    if (!result->changed.wait_for(lock, std::chrono::seconds(10), [&] { return result->done; }))
        return MMControl::Failure;
    return result->code;
}

int SoundEffectEngine::open(const QString& path, bool wait)
{
    return run(
        [this, path](const Finish& loaded) {
            m_onLoaded = loaded;
            m_effect->setSource(QUrl::fromLocalFile(path));
            // A source that is already ready may signal no status change, so the load is finished
            // here.
            if (m_effect->status() == QSoundEffect::Ready)
                if (auto f = std::exchange(m_onLoaded, nullptr))
                    f(MMControl::Successful);
        },
        wait, [](int) {});
}

int SoundEffectEngine::play(bool wait, const Finish& ended)
{
    return run(
        [this](const Finish& done) {
            // Playing before a load is ready fails at once instead of waiting.
            if (m_effect->status() != QSoundEffect::Ready) {
                done(MMControl::Failure);
                return;
            }
            m_onPlayed = done;
            m_effect->play();
        },
        wait, ended);
}

void SoundEffectEngine::close()
{
    run(
        [this](const Finish& done) {
            m_effect->stop();
            // A play still pending ends as Aborted.
            if (auto f = std::exchange(m_onPlayed, nullptr))
                f(MMControl::Aborted);
            m_onLoaded = nullptr;
            done(MMControl::Successful);
        },
        true, {});
}
