#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

// A private Wayland compositor of its own (weston, headless), for the tests that need what a
// Wayland desktop does to a program: a screen whose scale the compositor sets, in whole steps as
// it tells its clients. Started before the application connects and stopped with this object;
// XDG_RUNTIME_DIR, WAYLAND_DISPLAY and QT_QPA_PLATFORM point the test's application at it.
class WaylandSession
{
public:
    // `width` x `height` the output's own pixels, `scale` the compositor's scale of it (weston
    // takes the size in scaled pixels and makes its mode `scale` times as large).
    WaylandSession(int width, int height, int scale)
    {
        const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
        if (weston.isEmpty()) {
            m_error = QStringLiteral("weston is not installed (scripts/install-deps.sh installs it)");
            return;
        }
        if (!m_runtime.isValid()) {
            m_error = QStringLiteral("no folder for the compositor's socket");
            return;
        }
        QFile::setPermissions(m_runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString socket = QStringLiteral("wayland-test");
        m_server = std::make_unique<QProcess>();
        m_server->setStandardOutputFile(QProcess::nullDevice());
        m_server->setStandardErrorFile(QDir(m_runtime.path()).filePath(QStringLiteral("weston.log")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("DISPLAY"));
        m_server->setProcessEnvironment(environment);
        m_server->start(weston, {QStringLiteral("--backend=headless-backend.so"),
                                 QStringLiteral("--width=%1").arg(width / scale),
                                 QStringLiteral("--height=%1").arg(height / scale),
                                 QStringLiteral("--scale=%1").arg(scale), QStringLiteral("--socket=") + socket,
                                 QStringLiteral("--idle-time=0"), QStringLiteral("--no-config")});
        if (!m_server->waitForStarted(10000)) {
            m_error = QStringLiteral("weston did not start");
            return;
        }
        // Ready once its socket is there; a compositor that quits (no headless back end, say)
        // is not waited for.
        const QString path = QDir(m_runtime.path()).filePath(socket);
        for (int i = 0; i < 400 && !QFileInfo::exists(path) && m_server->state() == QProcess::Running; ++i)
            QThread::msleep(25);
        if (!QFileInfo::exists(path)) {
            m_error = QStringLiteral("weston did not open its socket");
            return;
        }
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        qputenv("WAYLAND_DISPLAY", socket.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "wayland");
        qunsetenv("QT_SCALE_FACTOR");
        qunsetenv("DISPLAY");
        // A headless compositor has no seat (no keyboard, no pointer), and Qt's Wayland input
        // context asks the missing seat for its text input when a focused line edit paints its
        // caret. A desktop always has a seat; here the plain input context stands in.
        qputenv("QT_IM_MODULE", "none");
    }

    ~WaylandSession()
    {
        if (m_server && m_server->state() != QProcess::NotRunning) {
            m_server->terminate();
            if (!m_server->waitForFinished(5000)) {
                m_server->kill();
                m_server->waitForFinished(5000);
            }
        }
    }

    // Why the session is not usable; empty when it is.
    QString error() const { return m_error; }

private:
    QTemporaryDir m_runtime;
    QString m_error;
    std::unique_ptr<QProcess> m_server;
};
