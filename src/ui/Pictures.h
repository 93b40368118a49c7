#pragma once

#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

// The program's pictures, drawn at the size of the control that shows them.
namespace Pictures {

// The screen's device pixels per logical pixel (1.25 at 125 %); 1 without a GUI.
double screenRatio();

// The picture at `path` drawn at `size` logical pixels (SVG is drawn, not scaled), in the device
// pixels of `ratio` (the screen's when 0 or less); a null pixmap when the picture cannot be read.
QPixmap render(const QString& path, QSize size, double ratio = 0);

// An image control (twips, like every control): the picture stretched to its size.
QLabel* image(QWidget* parent, const QString& name, const QString& path, int left, int top, int width,
              int height);

} // namespace Pictures
