/*
 * Gives a set of radio buttons desktop keyboard behaviour. The constructor installs this object as
 * each button's event filter and reruns the Tab-stop update whenever any button toggles, so focus
 * policies follow the selection. The filter takes plain arrow presses and clicks the neighbouring
 * usable option.
 */
#include "ui/OptionGroup.h"

#include <QKeyEvent>
#include <QRadioButton>

OptionGroup::OptionGroup(const QList<QRadioButton*>& options, QObject* parent)
    : QObject(parent)
{
    for (QRadioButton* option : options) {
        m_options << option;
        option->installEventFilter(this);
        connect(option, &QRadioButton::toggled, this, &OptionGroup::updateTabStop);
    }
    // Runs once up front: in a group with nothing checked yet, the first option becomes the Tab
    // stop.
    updateTabStop();
}

void OptionGroup::updateTabStop()
{
    bool any = false;
    for (const auto& option : std::as_const(m_options))
        any = any || (option && option->isChecked());
    for (int i = 0; i < m_options.size(); ++i) {
        if (QRadioButton* option = m_options.at(i)) {
            const bool stop = any ? option->isChecked() : i == 0;
            option->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
        }
    }
}

bool OptionGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: step = -1; break;
    case Qt::Key_Right:
    case Qt::Key_Down: step = 1; break;
    default: return QObject::eventFilter(watched, event);
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QObject::eventFilter(watched, event);
    const int count = int(m_options.size());
    int at = -1;
    for (int i = 0; i < count; ++i)
        if (m_options.at(i) == watched)
            at = i;
    // The next option that can be chosen, skipping any that is hidden or disabled.
    for (int n = 1; at >= 0 && n < count; ++n) {
        // The double modulo keeps the index in range when stepping back: at 0 with step -1, n 1
        // and count 3, (-1 % 3 + 3) % 3 gives 2, the last option.
        QRadioButton* next = m_options.at(((at + step * n) % count + count) % count);
        if (next && next->isVisible() && next->isEnabled()) {
            next->click(); // selected as a click selects it: its handlers run
            next->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    // The arrow is consumed even when no other option qualifies, so the button's own arrow
    // handling never runs.
    return true;
}
