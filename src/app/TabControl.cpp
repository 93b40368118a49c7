#include "app/TabControl.h"

#include "app/TabStripAccessible.h"

#include <QPainter>
#include <QShortcut>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

TabControl::TabControl(const QStringList& captions, const QFont& font, QWidget* parent)
    : QWidget(parent)
    , m_bar(new QTabBar(this))
{
    TabStripAccessible::install();
    setFont(font);
    for (int i = 0; i < captions.size(); ++i) {
        auto* page = new QWidget(this);
        page->setObjectName(QStringLiteral("tab%1").arg(i));
        page->setVisible(i == 0);
        m_pages << page;
        m_bar->addTab(captions.at(i));
    }
    m_bar->setDrawBase(false);
    // As on a classic tab control, the tabs share the control's whole width.
    m_bar->setExpanding(true);
    m_bar->raise();
    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
        const int previous = m_current;
        showPage(index);
        focusPage(index);
        emit clicked(previous);
    });
    // The keys of every tabbed window: Ctrl+Tab and Ctrl+PgDn to the next tab, Ctrl+Shift+Tab and
    // Ctrl+PgUp to the one before, round from the last to the first.
    const auto step = [this](QKeySequence keys, int by) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, by] {
            const int count = m_bar->count();
            if (count > 1 && isVisible() && isEnabled())
                m_bar->setCurrentIndex((m_bar->currentIndex() + by + count) % count);
        });
    };
    step(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
    step(QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
    // Bound as the keys are pressed: X11 sends Ctrl+Shift+Tab as Backtab with both modifiers, which
    // the shortcut map matches to this sequence and never to Ctrl+Shift+Backtab.
    step(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1);
    step(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
}

QWidget* TabControl::page(int index) const
{
    return m_pages.value(index);
}

int TabControl::currentIndex() const
{
    return m_current;
}

void TabControl::setCurrentIndex(int index)
{
    m_bar->setCurrentIndex(index);
}

void TabControl::showPage(int index)
{
    m_current = index;
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages.at(i)->setVisible(i == index);
    m_bar->raise();
}

void TabControl::focusFirstControl(Qt::FocusReason reason)
{
    QWidget* page = m_pages.value(m_current);
    if (!page)
        return;
    QWidget* w = page->nextInFocusChain();
    for (int guard = 0; w != page && guard < 10000; w = w->nextInFocusChain(), ++guard) {
        if (page->isAncestorOf(w) && w->isVisibleTo(page) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(reason);
            return;
        }
    }
    m_bar->setFocus(reason);
}

// After a change of tab the keyboard focus goes to the new page's first control (or stays on
// the tabs), never to the next control of the window: the control that had it may have gone
// with the old page, and the bottom panel's buttons would then minimise or end the program
// at the next Space.
void TabControl::focusPage(int index)
{
    QWidget* page = m_pages.value(index);
    QWidget* focus = window()->focusWidget();
    if (!page || focus == m_bar || (focus && page->isAncestorOf(focus)))
        return;
    focusFirstControl(Qt::TabFocusReason); // the user changed the tab
}

void TabControl::resizeEvent(QResizeEvent*)
{
    for (QWidget* page : std::as_const(m_pages))
        page->setGeometry(rect());
    m_bar->setFont(font());
    m_bar->setGeometry(0, 0, width(), m_bar->sizeHint().height());
}

void TabControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    const int barHeight = m_bar->sizeHint().height();
    option.rect = rect().adjusted(0, barHeight - 1, 0, 0);
    option.shape = QTabBar::RoundedNorth;
    option.tabBarSize = m_bar->sizeHint();
    option.tabBarRect = QRect(0, 0, m_bar->sizeHint().width(), barHeight);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, this);
}
