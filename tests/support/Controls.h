#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <functional>

// The control named `name` under `root` (or `root` itself when it bears the name), or null
// with a warning naming it, so that the QVERIFY that follows says which control is missing.
template <typename T = QWidget> T* control(QObject* root, const QString& name)
{
    T* found = nullptr;
    if (root && root->objectName() == name)
        found = qobject_cast<T*>(root);
    if (!found && root)
        found = root->findChild<T*>(name);
    if (!found)
        qWarning("no control %s", qPrintable(name));
    return found;
}

// The pointer moves onto a control, at `local` or its middle: what the hint line watches for.
inline void moveOver(QWidget* w, QPointF local = QPointF(-1, -1))
{
    if (local.x() < 0)
        local = QPointF(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent e(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A control named by its path of object names within its window, for failure messages.
inline QString describe(const QWidget* w)
{
    QString path = w->objectName();
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty())
            path.prepend(p->objectName() + u'/');
    return path;
}

// The caption or contents a control shows, whatever its kind.
inline QString textOf(const QWidget* w)
{
    for (const char* property : {"text", "title", "plainText", "currentText"}) {
        const QVariant value = w->property(property);
        if (value.isValid())
            return value.toString();
    }
    return QString();
}

// Acts on the next modal window as soon as it is open (the caller is then blocked in its
// exec()), by polling from the event loop that exec() runs: however late the window comes,
// the action waits for it.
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
