#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

// The program's pictures, drawn at the size of the control that shows them.
namespace Pictures {

// A PNG of the program's own (in its resources), read without asking any image plugin.
QImage readPng(const QString& path);

// The screen's device pixels per logical pixel (1.25 at 125 %); 1 without a GUI.
double screenRatio();

// The picture at `path` drawn at `size` logical pixels (SVG is drawn, not scaled), in the device
// pixels of `ratio` (the screen's when 0 or less); a null pixmap when the picture cannot be read.
// The program's own drawings come drawn already for the sizes its windows use at the common
// scales (100 % to 200 % by quarters); others are drawn from the SVG.
QPixmap render(const QString& path, QSize size, double ratio = 0);

// The program's icon for its windows, at the sizes desktops ask for.
QIcon windowIcon();

// Shows the picture at `path` in `label`, drawn at the label's size for the screen the label is
// on, and drawn again when its window goes to a screen of another scale.
void showSharp(QLabel* label, const QString& path);

// An image control (twips, like every control): the picture stretched to its size, kept sharp
// as showSharp() keeps it.
QLabel* image(QWidget* parent, const QString& name, const QString& path, int left, int top, int width, int height);

} // namespace Pictures
