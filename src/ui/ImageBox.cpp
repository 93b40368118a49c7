#include "ui/ImageBox.h"

#include "platform/PixelMemory.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"

#include <QBackingStore>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A large picture's first paint is the first touch of as large a part of its window's pixels,
// just made for a window that size: in huge pages, it is not stopped at every small page. The
// pixels already advised (`advised`) are not advised again.
void preferHugePagesBeneath(QWidget* widget, const void*& advised)
{
    QBackingStore* store = widget->window()->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (device && device->devType() == QInternal::Image) {
        const auto* pixels = static_cast<const QImage*>(device);
        if (pixels->constBits() == advised)
            return;
        advised = pixels->constBits();
        PixelMemory::preferHugePages(pixels->constBits(), pixels->sizeInBytes());
    }
}

} // namespace

ImageBox::ImageBox(QWidget* parent)
    : QWidget(parent)
{
}

void ImageBox::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    if (!m_stretch && !m_picture.isNull())
        resize(m_picture.size());
    updateOpaque();
    update();
}

void ImageBox::setStretch(bool stretch)
{
    m_stretch = stretch;
    updateOpaque();
    update();
}

void ImageBox::resizeEvent(QResizeEvent*)
{
    updateOpaque();
}

void ImageBox::updateOpaque()
{
    // A picture with no transparency that covers the whole control hides what lies beneath: the
    // window does not paint its background there first, a pass over every pixel of a large one.
    const QSizeF shown = m_picture.deviceIndependentSize();
    const bool covers = m_stretch || (shown.width() >= width() && shown.height() >= height());
    setAttribute(Qt::WA_OpaquePaintEvent, !m_picture.isNull() && !m_picture.hasAlphaChannel() && covers);
}

void ImageBox::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    if (qint64(m_picture.width()) * m_picture.height() * m_picture.depth() / 8 >= PixelMemory::LargeFrom)
        preferHugePagesBeneath(this, m_advisedPixels);
    QPainter painter(this);
    if (m_stretch)
        painter.drawPixmap(rect(), m_picture);
    else
        painter.drawPixmap(0, 0, m_picture);
}

void ImageBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    const QPointF at = event->position() * Twips::perPixel();
    emit mouseDown(PictureBox::buttonCode(event->button()), PictureBox::shiftCode(event->modifiers()), at.x(), at.y());
}

void ImageBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = event->position() * Twips::perPixel();
    emit mouseUp(PictureBox::buttonCode(event->button()), PictureBox::shiftCode(event->modifiers()), at.x(), at.y());
    // A click is a left press and release that both fall on the image.
    if (event->button() == Qt::LeftButton) {
        const bool click = m_pressed && rect().contains(event->position().toPoint());
        m_pressed = false;
        if (click)
            emit clicked();
    }
}
