#include "ui/HintLine.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QSet>
#include <QWidget>

#include <algorithm>

const QString HintLine::Clear = QStringLiteral("\x01clear");

HintLine::HintLine(QLabel* line, QObject* parent)
    : QObject(parent)
    , m_line(line)
{
}

void HintLine::watch(QWidget* root, const QHash<QString, QString>& hints, const QStringList& silent)
{
    for (auto it = hints.begin(); it != hints.end(); ++it) {
        m_hints.insert(it.key(), it.value());
        m_known.insert(it.key());
    }
    for (const QString& name : silent)
        m_known.insert(name);
    track(root);
    for (QWidget* child : root->findChildren<QWidget*>()) {
        track(child);
        // The hint is the control's tooltip too, and what a screen reader names a control by
        // when it has no caption of its own ("..." says nothing).
        const QString hint = hints.value(child->objectName());
        if (!hint.isEmpty() && hint != Clear) {
            child->setToolTip(hint);
            if (!hasCaption(child) && child->accessibleName().isEmpty())
                child->setAccessibleName(hint);
        }
    }
}

// A button's, label's or frame's own words; what a box holds is no caption.
bool HintLine::hasCaption(const QWidget* widget)
{
    QString caption;
    if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLabel*>(widget))
        caption = widget->property("text").toString();
    else if (const auto* frame = qobject_cast<const QGroupBox*>(widget))
        caption = frame->title();
    return std::any_of(caption.begin(), caption.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

void HintLine::track(QWidget* widget)
{
    widget->setMouseTracking(true);
    // The event goes to the control under the pointer only: a frame must not clear the
    // line when the pointer moves over one of its children.
    widget->setAttribute(Qt::WA_NoMousePropagation, true);
    widget->removeEventFilter(this);
    widget->installEventFilter(this);
}

bool HintLine::hintFor(const QWidget* widget, QString& text) const
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QString name = w->objectName();
        if (!m_known.contains(name)) {
            if (w->isWindow())
                return false;
            continue;
        }
        const auto it = m_hints.constFind(name);
        if (it == m_hints.constEnd())
            return false;
        text = it.value() == Clear ? QString() : it.value();
        return true;
    }
    return false;
}

bool HintLine::movedByUser(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason
           || reason == Qt::MouseFocusReason;
}

bool HintLine::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && m_line) {
            QString text;
            if (hintFor(widget, text))
                m_line->setText(text);
        }
        break;
    case QEvent::FocusIn:
        // A keyboard user learns what the control the focus moves to does, as the pointer's user
        // does; a control without a hint clears the line, which would otherwise speak of another.
        // The focus the program gives (a window opening, a box closing) writes nothing.
        if (auto* widget = qobject_cast<QWidget*>(watched);
            widget && m_line && movedByUser(static_cast<QFocusEvent*>(event)->reason())) {
            QString text;
            m_line->setText(hintFor(widget, text) ? text : QString());
        }
        break;
    case QEvent::ChildAdded:
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            track(child);
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}
