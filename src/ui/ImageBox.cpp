#include "ui/ImageBox.h"

#include "ui/PictureBox.h"
#include "ui/Twips.h"

#include <QMouseEvent>
#include <QPainter>

ImageBox::ImageBox(QWidget* parent)
    : QWidget(parent)
{
}

void ImageBox::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    if (!m_stretch && !m_picture.isNull())
        resize(m_picture.size());
    update();
}

void ImageBox::setStretch(bool stretch)
{
    m_stretch = stretch;
    update();
}

void ImageBox::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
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
