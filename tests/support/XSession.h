#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <memory>

// A private X display of its own (Xvfb) with, where asked, a real window manager on it, for the
// tests that need what a desktop does to windows: frames and title bars.
// Started before the application connects and stopped with this object; QT_QPA_PLATFORM and
// DISPLAY point the test's application at it. `resources` (as xrdb reads them, e.g. "Xft.dpi: 144"
// for a desktop at 150 %) are on the root window before the application connects.
class XSession
{
public:
    // `size` as Xvfb takes it ("1280x1024x24"); `windowManager` a program name, or empty for none.
    XSession(const QString& size, const QString& windowManager, const QString& resources = {})
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            m_error = QStringLiteral("Xvfb is not installed (scripts/install-deps.sh installs it)");
            return;
        }
        // The server picks a free display number itself and says which: suites running side by
        // side would otherwise race for the same one.
        m_server = std::make_unique<QProcess>();
        m_server->setStandardErrorFile(QProcess::nullDevice());
        QStringList arguments{
            QStringLiteral("-displayfd"), QStringLiteral("1"),  QStringLiteral("-screen"), QStringLiteral("0"), size,
            QStringLiteral("-nolisten"),  QStringLiteral("tcp")};
        // An X server resets when its last client leaves, and a reset clears the root window's
        // properties, the resources among them: whether a client connecting after xrdb saw them
        // would depend on who else happened to be connected. A window manager still connecting
        // while the probe below leaves would also meet a server in the middle of its reset.
        arguments << QStringLiteral("-noreset");
        m_server->start(xvfb, arguments);
        QByteArray number;
        while (!number.contains('\n') && m_server->waitForReadyRead(20000))
            number += m_server->readAllStandardOutput();
        bool ok = false;
        m_display = number.trimmed().toInt(&ok);
        if (!ok) {
            m_error = QStringLiteral("Xvfb did not start");
            return;
        }
        const QString name = QStringLiteral(":%1").arg(m_display);
        qputenv("DISPLAY", name.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("QT_SCALE_FACTOR");
        qunsetenv("WAYLAND_DISPLAY");
        if (!resources.isEmpty() && !loadResources(resources))
            return;
        if (!windowManager.isEmpty()) {
            const QString wm = QStandardPaths::findExecutable(windowManager);
            if (wm.isEmpty()) {
                m_error =
                    QStringLiteral("%1 is not installed (scripts/install-deps.sh installs it)").arg(windowManager);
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
                xprop.start(QStringLiteral("xprop"),
                            {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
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
    bool loadResources(const QString& resources)
    {
        QProcess xrdb;
        xrdb.start(QStringLiteral("xrdb"), {QStringLiteral("-nocpp"), QStringLiteral("-merge")});
        if (!xrdb.waitForStarted(10000)) {
            m_error = QStringLiteral("xrdb is not installed (scripts/install-deps.sh installs it)");
            return false;
        }
        xrdb.write(resources.toUtf8() + '\n');
        xrdb.closeWriteChannel();
        if (!xrdb.waitForFinished(10000) || xrdb.exitStatus() != QProcess::NormalExit || xrdb.exitCode() != 0) {
            m_error = QStringLiteral("xrdb could not load the resources: %1")
                          .arg(QString::fromLocal8Bit(xrdb.readAllStandardError()));
            return false;
        }
        return true;
    }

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
