#include "ui/Pictures.h"

#include "ui/Controls.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>

#include <cmath>

namespace Pictures {

double screenRatio()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? qGuiApp->devicePixelRatio() : 1.0;
}

QPixmap render(const QString& path, QSize size, double ratio)
{
    if (ratio <= 0)
        ratio = screenRatio();
    QImageReader reader(path);
    // A vector picture is drawn at the screen's own pixels, so that it stays sharp at 125 % or
    // 200 % instead of a 32 x 32 drawing blown up and blurred.
    if (size.isValid() && !size.isEmpty())
        reader.setScaledSize(QSize(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio))));
    QPixmap picture = QPixmap::fromImage(reader.read());
    if (!picture.isNull() && size.isValid() && !size.isEmpty())
        picture.setDevicePixelRatio(ratio);
    return picture;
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
