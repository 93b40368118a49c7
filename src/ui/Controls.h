#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QGroupBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The window system's standard controls with the program's look. Positions and sizes
// are in twips, relative to the parent; every control is named after its layout name.
namespace Colors {
inline const QColor Grey{0xC0, 0xC0, 0xC0};      // #C0C0C0
inline const QColor LightGrey{0xE0, 0xE0, 0xE0}; // #E0E0E0
inline const QColor DarkGrey{0x80, 0x80, 0x80};  // #808080
inline const QColor Navy{0x00, 0x00, 0x80};      // #000080
inline const QColor Red{0xC0, 0x00, 0x00};       // #C00000
inline const QColor Maroon{0x80, 0x00, 0x00};    // #800000
} // namespace Colors

namespace Fonts {
// Stand-ins for the small bitmap UI font, the classic sans serif and the classic serif.
QFont small(double points = 6.6, bool bold = false);
QFont sansSerif(double points, bool bold = false, bool italic = false);
QFont serif(double points, bool bold = false, bool italic = false);
// The largest pixel size from `largest` down (to 4) at which a line of `font` is no taller than
// `cell` pixels: measured size by size, and the same found by scaling one open face.
int measuredPixelSize(QFont font, int largest, int cell);
int fittedPixelSize(QFont font, int largest, int cell);
} // namespace Fonts

namespace Controls {

void place(QWidget* widget, const QString& name, int left, int top, int width, int height);
void setBackground(QWidget* widget, const QColor& color);
void setForeground(QWidget* widget, const QColor& color);

// Gives a frame (also a frame class of its own) its name, place, caption and caption colour.
void setUpFrame(QGroupBox* box, const QString& name, const QString& caption, int left, int top, int width, int height,
                const QColor& captionColor = Colors::Navy);
QGroupBox* frame(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width, int height,
                 const QColor& captionColor = Colors::Navy);
QFrame* panel(QWidget* parent, const QString& name, int left, int top, int width, int height);
// A label; width and height 0 make it size itself to its text.
QLabel* label(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width = 0,
              int height = 0);
QPushButton* button(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                    int height);
// The 252 x 252 "..." button with its serif caption.
QPushButton* ellipsisButton(QWidget* parent, const QString& name, int left, int top);
QLineEdit* textBox(QWidget* parent, const QString& name, int left, int top, int width, int height);
// Read-only multi-line box with a horizontal scroll bar, for a path.
QPlainTextEdit* pathBox(QWidget* parent, const QString& name, int left, int top, int width, int height);

} // namespace Controls
