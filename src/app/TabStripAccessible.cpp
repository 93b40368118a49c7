/*
 * Gives the tab strip of each TabControl its own accessible tree: a factory answers for a QTabBar
 * whose parent is a TabControl with a page-tab-list interface, and that interface hands out one
 * page-tab child per tab. Each child is made on first request, registered with QAccessible and
 * cached by index, so repeated queries return the same interface; the strip deletes the children
 * it registered when it is itself destroyed. A child reads the bar afresh on every query, so
 * caption, selection and geometry follow the bar's current state.
 */
#include "app/TabStripAccessible.h"

#include "app/TabControl.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QTabBar>

namespace {

// One tab of the strip, known only by its bar and its index; it has no QObject of its own, so
// object() is null and it lives as long as the registry entry the strip made for it.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TabAccessible(QTabBar* bar, int index)
        : m_bar(bar)
        , m_index(index)
    {
    }

    // The guarded pointer goes null when the bar is deleted, and an index at or past count() means
    // the tab has been removed; either makes the tab invalid, and the queries below then answer
    // empty.
    bool isValid() const override { return m_bar && m_index < m_bar->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_bar ? m_bar->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_bar); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        // The mnemonic marker is stripped, so a caption such as "&Rubrica" is read as "Rubrica".
        case QAccessible::Name: return QString(m_bar->tabText(m_index)).remove(u'&');
        case QAccessible::Description: return m_bar->tabToolTip(m_index);
        default: return {};
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        // Selection follows the bar's current index; focus is reported only for the selected tab,
        // and only while the bar itself holds the keyboard focus.
        s.selected = m_index == m_bar->currentIndex();
        s.focusable = true;
        s.focused = s.selected && m_bar->hasFocus();
        s.disabled = !m_bar->isTabEnabled(m_index);
        s.invisible = !m_bar->isVisible() || !m_bar->isTabVisible(m_index);
        return s;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_bar->tabRect(m_index);
        // tabRect is in the bar's coordinates while accessibility rectangles are in screen
        // coordinates, so the top-left corner is mapped to global and the size kept.
        return QRect(m_bar->mapToGlobal(r.topLeft()), r.size());
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The press action is the only extra interface offered; any other type yields null.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // A disabled tab ignores the press; otherwise the tab is selected as a click would select
        // it, and the bar's currentChanged then switches the page.
        if (name == pressAction() && isValid() && m_bar->isTabEnabled(m_index))
            m_bar->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QTabBar> m_bar;
    int m_index;
};

class StripAccessible : public QAccessibleWidget
{
public:
    explicit StripAccessible(QTabBar* bar)
        : QAccessibleWidget(bar, QAccessible::PageTabList)
    {
    }
    // The tab interfaces were registered by child(), so they are unregistered here with the strip.
    ~StripAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_tabs))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return bar()->count(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= bar()->count())
            return nullptr;
        // An index not yet cached reads as id 0 and falls through to building a new interface.
        if (const QAccessible::Id id = m_tabs.value(index))
            return QAccessible::accessibleInterface(id);
        auto* tab = new TabAccessible(bar(), index);
        m_tabs.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Compares by pointer through child(), which creates any interface not yet made, so the
        // search is linear in the tab count.
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // x and y are screen coordinates, matching what each tab's rect() returns.
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* tab = child(i); tab && tab->rect().contains(x, y))
                return tab;
        return nullptr;
    }

private:
    QTabBar* bar() const { return static_cast<QTabBar*>(widget()); }

    mutable QHash<int, QAccessible::Id> m_tabs;
};

QAccessibleInterface* stripFactory(const QString& className, QObject* object)
{
    // Only bars whose direct parent is a TabControl get this interface; every other widget is left
    // to the other factories.
    if (className == QLatin1String("QTabBar") && object && qobject_cast<TabControl*>(object->parent()))
        return new StripAccessible(static_cast<QTabBar*>(object));
    return nullptr;
}

} // namespace

namespace TabStripAccessible {

void install()
{
    // The static flag keeps the factory from being installed twice when several TabControls are
    // built.
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(stripFactory);
    }
}

} // namespace TabStripAccessible
