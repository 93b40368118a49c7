/*
 * Sets the system clock, first through timedated on the system bus, where a polkit agent may
 * prompt. clock_settime is used only when the bus, or that service, is not there. Date and
 * time-of-day changes both go through setInstant and keep the other part at its current local
 * value. Every failure comes back as a ClockResult with a message for the user.
 */
#include "platform/linux/LinuxSystemClock.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

constexpr int kInteractiveTimeoutMs = 120 * 1000; // the password prompt may take a while

// Maps a bus error's name to the same messages the clock_settime path gives, matching on parts of
// the name; any other error shows the bus's own message.
QString reasonForBusError(const QDBusError& error)
{
    const QString name = error.name();
    if (name.endsWith(QLatin1String("AutomaticTimeSyncEnabled")))
        return QStringLiteral("La sincronizzazione automatica dell'ora è attiva: disattivarla per "
                              "impostare l'orologio a mano.");
    if (name.contains(QLatin1String("AccessDenied")) || name.contains(QLatin1String("NotAuthorized"))
        || name.contains(QLatin1String("InteractiveAuthorizationRequired"))
        || name.contains(QLatin1String("AuthenticationRequired")))
        return QStringLiteral("Permesso negato: per cambiare l'orologio di sistema servono i diritti "
                              "di amministratore.");
    if (name.contains(QLatin1String("InvalidArgs")))
        return QStringLiteral("Il sistema non accetta il valore indicato.");
    return QStringLiteral("Il sistema ha rifiutato la modifica (%1).").arg(error.message());
}

ClockResult setWithClockSettime(const QDateTime& when)
{
    const qint64 ms = when.toMSecsSinceEpoch();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ms / 1000);
    // Splits the milliseconds into seconds and nanoseconds: 1700000000123 ms gives 1700000000 s
    // and 123000000 ns.
    ts.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
    if (clock_settime(CLOCK_REALTIME, &ts) == 0)
        return {true, {}};
    // errno is read at once, before a later call can overwrite it.
    const int err = errno;
    if (err == EPERM)
        return {false, QStringLiteral("Permesso negato: per cambiare l'orologio di sistema servono i diritti "
                                      "di amministratore.")};
    if (err == EINVAL)
        return {false, QStringLiteral("Il sistema non accetta il valore indicato.")};
    return {
        false,
        QStringLiteral("Il sistema ha rifiutato la modifica (%1).").arg(QString::fromLocal8Bit(std::strerror(err)))};
}

// True when the service, bus, object or method is absent, which sends the call on to
// clock_settime. Any other error, such as a refusal, is final.
bool isMissingService(const QDBusError& error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoServer:
    case QDBusError::Disconnected:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod: return true;
    default: return false;
    }
}

} // namespace

QDateTime LinuxSystemClock::now() const
{
    return QDateTime::currentDateTime();
}

ClockResult LinuxSystemClock::setTimeOfDay(const QTime& time)
{
    if (!time.isValid())
        return {false, QStringLiteral("L'ora indicata non è valida.")};
    // Keeps today's local date and applies the new time.
    return setInstant(QDateTime(QDate::currentDate(), time));
}

ClockResult LinuxSystemClock::setDate(const QDate& date)
{
    if (!date.isValid())
        return {false, QStringLiteral("La data indicata non è valida.")};
    // Keeps the current local time and applies the new date.
    return setInstant(QDateTime(date, QTime::currentTime()));
}

ClockResult LinuxSystemClock::setInstant(const QDateTime& when)
{
    if (!when.isValid())
        return {false, QStringLiteral("Il sistema non accetta il valore indicato.")};

    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
            QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("SetTime"));
        // SetTime takes microseconds since the epoch in UTC, followed by the relative flag (false)
        // and the interactive flag (true).
        const qint64 usecUtc = when.toMSecsSinceEpoch() * 1000;
        call << QVariant::fromValue<qlonglong>(usecUtc) << false << true;
        call.setInteractiveAuthorizationAllowed(true);
        // Blocks for up to two minutes so the user has time to answer the password prompt.
        const QDBusMessage reply = bus.call(call, QDBus::Block, kInteractiveTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return {true, {}};
        const QDBusError error(reply);
        if (!isMissingService(error))
            return {false, reasonForBusError(error)};
    }
    return setWithClockSettime(when);
}
