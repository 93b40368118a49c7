#include "ui/Pictures.h"

#include "ui/Controls.h"

#include <QImageReader>
#include <QLabel>

namespace Pictures {

QPixmap render(const QString& path, QSize size)
{
    QImageReader reader(path);
    if (size.isValid() && !size.isEmpty())
        reader.setScaledSize(size);
    return QPixmap::fromImage(reader.read());
}

QLabel* image(QWidget* parent, const QString& name, const QString& path, int left, int top, int width,
              int height)
{
    auto* picture = new QLabel(parent);
    Controls::place(picture, name, left, top, width, height);
    picture->setPixmap(render(path, picture->size()));
    return picture;
}

} // namespace Pictures
