#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <memory>

// A private X display of its own (Xvfb) with, where asked, a real window manager on it, for the
// tests that need what a desktop does to windows: frames, title bars, scaling by Xft.dpi.
// Started before the application connects and stopped with this object; QT_QPA_PLATFORM and
// DISPLAY point the test's application at it.
class XSession
{
public:
    // `size` as Xvfb takes it ("1280x1024x24"); `windowManager` a program name, or empty for
    // none; `dpi` the Xft.dpi the desktop sets for scaling, or 0.
    XSession(const QString& size, const QString& windowManager, int dpi = 0)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            m_error = QStringLiteral("Xvfb is not installed (scripts/install-deps.sh installs it)");
            return;
        }
        // The first free display number from 90 up.
        for (m_display = 90; m_display < 190; ++m_display)
            if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(m_display))
                && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(m_display)))
                break;
        const QString name = QStringLiteral(":%1").arg(m_display);
        m_server = start(xvfb, {name, QStringLiteral("-screen"), QStringLiteral("0"), size, QStringLiteral("-nolisten"),
                                QStringLiteral("tcp")});
        for (int i = 0; i < 200 && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(m_display)); ++i)
            QThread::msleep(25);
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(m_display))) {
            m_error = QStringLiteral("Xvfb did not start on %1").arg(name);
            return;
        }
        qputenv("DISPLAY", name.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("QT_SCALE_FACTOR");
        qunsetenv("WAYLAND_DISPLAY");
        if (dpi > 0) {
            QProcess xrdb;
            xrdb.start(QStringLiteral("xrdb"), {QStringLiteral("-merge")});
            xrdb.write(QStringLiteral("Xft.dpi: %1\n").arg(dpi).toLatin1());
            xrdb.closeWriteChannel();
            if (!xrdb.waitForFinished(10000) || xrdb.exitCode() != 0) {
                m_error = QStringLiteral("xrdb could not set Xft.dpi");
                return;
            }
        }
        if (!windowManager.isEmpty()) {
            const QString wm = QStandardPaths::findExecutable(windowManager);
            if (wm.isEmpty()) {
                m_error = QStringLiteral("%1 is not installed (scripts/install-deps.sh installs it)").arg(windowManager);
                return;
            }
            QStringList arguments;
            if (windowManager == QStringLiteral("openbox"))
                arguments << QStringLiteral("--sm-disable");
            m_manager = start(wm, arguments);
            // Ready once it announces itself on the root window.
            bool ready = false;
            for (int i = 0; i < 200 && !ready; ++i) {
                QProcess xprop;
                xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
                xprop.waitForFinished(5000);
                ready = xprop.readAllStandardOutput().contains("window id");
                if (!ready)
                    QThread::msleep(50);
            }
            if (!ready)
                m_error = QStringLiteral("%1 did not start").arg(windowManager);
        }
    }

    ~XSession()
    {
        for (QProcess* p : {m_manager.get(), m_server.get()})
            if (p && p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
    }

    // Why the session is not usable; empty when it is.
    QString error() const { return m_error; }

private:
    static std::unique_ptr<QProcess> start(const QString& program, const QStringList& arguments)
    {
        auto p = std::make_unique<QProcess>();
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
        p->start(program, arguments);
        p->waitForStarted(10000);
        return p;
    }

    int m_display = 0;
    QString m_error;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_manager;
};
