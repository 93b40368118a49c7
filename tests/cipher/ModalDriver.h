#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Acts on the next modal window as soon as it is open (the caller is then blocked in
// its exec()), by polling from the event loop that exec() runs.
inline void whenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(modal);
        // A failed check leaves the window open: close it so that exec() returns.
        if (QTest::currentTestFailed() && modal->isVisible())
            modal->close();
    });
    timer->start();
}
