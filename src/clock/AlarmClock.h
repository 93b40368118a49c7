#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

// The alarm clock without its widgets: armed or not, how it rings, what it plays, at what time,
// and the one decision the clock's tick asks of it: does this tick ring?
//
// A tick rings when the alarm time has come since the previous tick and lies at most LateLimit
// seconds back. So a second that a suspended machine or a clock moved forward skipped still
// rings on the first tick after it, while an alarm missed by longer stays silent, and an alarm
// rings once however many ticks follow. A clock set back before the alarm time rings it again
// when it comes round.
class AlarmClock
{
public:
    enum class Mode {
        Continuous, // "c.": again and again until switched off
        Once        // "i.": one play
    };

    static constexpr qint64 LateLimit = 60;

    bool isArmed() const { return m_armed; }
    void setArmed(bool armed) { m_armed = armed; }
    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }
    // The sound file, exactly as it was chosen.
    const QString& soundPath() const { return m_soundPath; }
    void setSoundPath(const QString& path) { m_soundPath = path; }
    // The time of day to ring at; an invalid time never rings.
    QTime time() const { return m_time; }
    void setTime(const QTime& time) { m_time = time; }

    // One tick of the clock at `now`; returns whether it rings. Every tick counts as the
    // previous one for the next, armed or not. Without a previous tick only the alarm's own
    // second rings.
    bool tick(const QDateTime& now);
    // Whether the alarm is armed and its next second begins within `seconds` seconds after
    // `now`: the sound can be made ready for it.
    bool ringsWithin(const QDateTime& now, int seconds) const;

private:
    bool m_armed = false;
    Mode m_mode = Mode::Once;
    QString m_soundPath;
    QTime m_time;
    QDateTime m_previousTick;
};
