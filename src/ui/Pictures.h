#pragma once

#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

// The program's pictures, drawn at the size of the control that shows them.
namespace Pictures {

// The picture at `path` drawn at `size` pixels (SVG is drawn, not scaled); a null
// pixmap when the picture cannot be read.
QPixmap render(const QString& path, QSize size);

// An image control (twips, like every control): the picture stretched to its size.
QLabel* image(QWidget* parent, const QString& name, const QString& path, int left, int top, int width,
              int height);

} // namespace Pictures
