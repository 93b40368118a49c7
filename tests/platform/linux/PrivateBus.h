#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

#include <csignal>

// A session bus of the test's own (dbus-daemon --session --fork), made the session bus of
// this process before anything connects to one; stopped with the test.
class PrivateBus
{
public:
    ~PrivateBus()
    {
        if (m_pid > 0)
            ::kill(static_cast<pid_t>(m_pid), SIGTERM);
    }

    // False with a reason when no dbus-daemon can be started.
    bool start(QString& why, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            why = QStringLiteral("dbus-daemon is not installed");
            return false;
        }
        QProcess bus;
        bus.setProcessEnvironment(env);
        bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
                           QStringLiteral("--print-pid=1")});
        if (!bus.waitForFinished(20000) || bus.exitCode() != 0) {
            why = QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(bus.readAllStandardError());
            return false;
        }
        const QStringList lines = QString::fromLocal8Bit(bus.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        if (lines.size() != 2) {
            why = QStringLiteral("dbus-daemon said: ") + lines.join(' ');
            return false;
        }
        m_address = lines[0].trimmed();
        m_pid = lines[1].trimmed().toLongLong();
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLocal8Bit());
        return true;
    }

    QString address() const { return m_address; }

private:
    QString m_address;
    qint64 m_pid = 0;
};
