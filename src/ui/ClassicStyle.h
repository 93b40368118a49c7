#pragma once

#include <QPalette>
#include <QProxyStyle>

class QApplication;

// The program's one look: the classic 3D style on the grey palette, for every window, dialog,
// menu and control (password boxes included). Disabled controls keep their dark edges and show
// grey text with a white shadow, as classic controls do.
class ClassicStyle : public QProxyStyle
{
    Q_OBJECT

public:
    ClassicStyle();

    // The palette every window shares: button-face grey, navy selections.
    static QPalette classicPalette();
    // Sets the style and the palette on the application, once at start-up.
    static void install();

    QPalette standardPalette() const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    // Every standard icon is read only when it is first drawn or measured: a menu bar asks for
    // its extension button's icon when it is made, and reading that one file would load every
    // image plugin at start-up.
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
