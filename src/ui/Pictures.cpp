#include "ui/Pictures.h"

#include "ui/Controls.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>

#include <cmath>

namespace Pictures {

namespace {

// The bitmap drawn at build time for the program's drawing at `path`, at `size` logical pixels
// and `ratio`; empty when there is none.
QString prerendered(const QString& path, QSize size, double ratio)
{
    static const QString Drawings = QStringLiteral(":/pictures/");
    if (!path.startsWith(Drawings) || !path.endsWith(QLatin1String(".svg")) || !size.isValid() || size.isEmpty())
        return {};
    const long percent = std::lround(ratio * 100);
    if (std::abs(ratio * 100 - double(percent)) > 1e-6 || percent % 25 != 0)
        return {};
    const QString name = path.mid(Drawings.size(), path.size() - Drawings.size() - 4);
    const QString png =
        QStringLiteral(":/rendered/%1-%2x%3@%4.png").arg(name).arg(size.width()).arg(size.height()).arg(percent);
    return QFile::exists(png) ? png : QString();
}

// Draws a label's picture again when the label's window goes to a screen of another scale (a
// laptop's screen and a monitor beside it), so that it stays sharp on either.
class SharpPicture : public QObject
{
public:
    SharpPicture(QLabel* label, const QString& path)
        : QObject(label)
        , m_label(label)
        , m_path(path)
    {
        label->installEventFilter(this);
        redraw();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Show))
            redraw();
        return false;
    }

private:
    void redraw()
    {
        const double ratio = m_label->devicePixelRatioF();
        const QPixmap shown = m_label->pixmap();
        if (!shown.isNull() && std::abs(shown.devicePixelRatio() - ratio) < 1e-6)
            return;
        m_label->setPixmap(render(m_path, m_label->size(), ratio));
    }

    QLabel* m_label;
    QString m_path;
};

} // namespace

QImage readPng(const QString& path)
{
    // Left to guess, the reader would load every image plugin to ask each one about the file.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

double screenRatio()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? qGuiApp->devicePixelRatio() : 1.0;
}

QPixmap render(const QString& path, QSize size, double ratio)
{
    if (ratio <= 0)
        ratio = screenRatio();
    const QString ready = prerendered(path, size, ratio);
    if (!ready.isEmpty()) {
        QPixmap picture = QPixmap::fromImage(readPng(ready));
        picture.setDevicePixelRatio(ratio);
        return picture;
    }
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

QIcon windowIcon()
{
    // The sizes title bars and task bars draw; menus and launchers take the installed icon.
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(readPng(QStringLiteral(":/rendered/icon-%1.png").arg(size))));
    return icon;
}

QLabel* image(QWidget* parent, const QString& name, const QString& path, int left, int top, int width, int height)
{
    auto* picture = new QLabel(parent);
    Controls::place(picture, name, left, top, width, height);
    showSharp(picture, path);
    return picture;
}

void showSharp(QLabel* label, const QString& path)
{
    new SharpPicture(label, path);
}

} // namespace Pictures
