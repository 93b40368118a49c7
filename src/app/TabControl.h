#pragma once

#include <QWidget>

class QTabBar;

// A tab control whose pages cover the whole control, tab strip included, so that the
// controls on a page are placed relative to the control's top-left corner; the strip
// stays on top of the pages.
class TabControl : public QWidget
{
    Q_OBJECT

public:
    // The tabs are laid out in `font` from the start: laid out first in the application's font,
    // they would open that face only to measure captions never drawn in it.
    TabControl(const QStringList& captions, const QFont& font, QWidget* parent = nullptr);

    QWidget* page(int index) const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    QTabBar* tabBar() const { return m_bar; }
    // Gives the keyboard focus to the current page's first control (or to the tabs), for `reason`.
    void focusFirstControl(Qt::FocusReason reason = Qt::OtherFocusReason);

signals:
    // The user selected another tab; carries the index of the tab selected before.
    void clicked(int previousTab);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPage(int index);
    void focusPage(int index);

    QTabBar* m_bar;
    QList<QWidget*> m_pages;
    int m_current = 0;
};
