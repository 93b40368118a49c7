/*
 * Implements a drawable picture control. Drawing calls paint into an offscreen RGB32 surface that
 * is sized in device pixels to the area inside the border, and paintEvent copies that surface one
 * for one onto the screen, inside a border drawn on whole device pixels. Caller coordinates are in
 * pixels or twips, depending on the scale mode: toPixel turns them into logical pixels, and
 * toDevice multiplies by the screen's device pixel ratio. Each access to the surface first calls
 * fitSurface, so the surface follows resizes and ratio changes and keeps what was drawn. A current
 * position, moved by line, pset and print and reset by cls, says where text goes next.
 */
#include "ui/PictureBox.h"

#include "platform/WholeNumbers.h"
#include "ui/Twips.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <limits>

// Maps a single Qt button to its code; any other button gives 0.
int PictureBox::buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return LeftButton;
    case Qt::RightButton: return RightButton;
    case Qt::MiddleButton: return MiddleButton;
    default: return 0;
    }
}

// Combines every held button, for move events, where several may be down at once.
int PictureBox::buttonsCode(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? LeftButton : 0) | (buttons & Qt::RightButton ? RightButton : 0)
           | (buttons & Qt::MiddleButton ? MiddleButton : 0);
}

int PictureBox::shiftCode(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? ShiftKey : 0) | (modifiers & Qt::ControlModifier ? CtrlKey : 0)
           | (modifiers & Qt::AltModifier ? AltKey : 0);
}

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
    , m_backColor(palette().color(QPalette::Base))
    , m_foreColor(palette().color(QPalette::Text))
{
    // paintEvent fills every pixel itself (face, border and inside), so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    fitSurface();
}

void PictureBox::setScaleMode(ScaleMode mode)
{
    m_scaleMode = mode;
}

double PictureBox::unitsPerPixel() const
{
    // The Pixels mode uses logical pixels directly; every other mode is treated as twips.
    return m_scaleMode == ScaleMode::Pixels ? 1.0 : Twips::perPixel();
}

int PictureBox::toPixel(double units) const
{
    return static_cast<int>(Whole::round(units / unitsPerPixel()));
}

double PictureBox::ratio() const
{
    return devicePixelRatioF();
}

int PictureBox::toDevice(double pixels) const
{
    return static_cast<int>(Whole::round(pixels * ratio()));
}

double PictureBox::atDevicePixel(int device) const
{
    // The painter places glyphs by truncating to its fixed-point grid: a position that comes back
    // a hair short of the device pixel would draw the text a fraction of a pixel to the left.
    const double r = ratio();
    double at = device / r;
    // While device / r times r comes back below device in floating point, the value is nudged up
    // one step at a time until the product reaches device.
    while (at * r < device)
        at = std::nextafter(at, std::numeric_limits<double>::infinity());
    return at;
}

QRect PictureBox::deviceRect(const QRectF& box) const
{
    const double u = unitsPerPixel();
    // Right and bottom are exclusive, so the last covered device pixel is one less: at 15 twips
    // per pixel and ratio 2, a box from 0 to 30 twips covers device pixels 0 to 3.
    return QRect(QPoint(toDevice(box.left() / u), toDevice(box.top() / u)),
                 QPoint(toDevice(box.right() / u) - 1, toDevice(box.bottom() / u) - 1));
}

double PictureBox::scaleWidth() const
{
    // The scale size is the inner area, border excluded, and never negative.
    return qMax(0, width() - 2 * borderWidth()) * unitsPerPixel();
}

double PictureBox::scaleHeight() const
{
    return qMax(0, height() - 2 * borderWidth()) * unitsPerPixel();
}

double PictureBox::outerWidthTwips() const
{
    // Unlike scaleWidth, this counts the border too.
    return width() * twipsPerPixelX();
}

double PictureBox::outerHeightTwips() const
{
    return height() * twipsPerPixelY();
}

void PictureBox::setOuterSizeTwips(double width, double height)
{
    resize(Twips::toPixels(width), Twips::toPixels(height));
}

double PictureBox::leftTwips() const
{
    return Twips::fromPixels(x());
}

double PictureBox::topTwips() const
{
    return Twips::fromPixels(y());
}

void PictureBox::moveTwips(double left, double top)
{
    move(Twips::toPixels(left), Twips::toPixels(top));
}

void PictureBox::setAppearance(Appearance appearance)
{
    m_appearance = appearance;
    fitSurface();
    update();
}

void PictureBox::setBorderStyle(BorderStyle style)
{
    m_borderStyle = style;
    fitSurface();
    update();
}

int PictureBox::borderWidth() const
{
    if (m_borderStyle == BorderStyle::None)
        return 0;
    // A 3D border is two pixels wide and a flat one is one pixel; fitSurface and paintEvent both
    // size themselves from this.
    return m_appearance == Appearance::ThreeD ? 2 : 1;
}

void PictureBox::setBackColor(const QColor& color)
{
    // The surface is fitted first so that the fill covers its full current size; the fill wipes
    // out drawings and the picture alike, while cls redraws the picture.
    fitSurface();
    // Like the window system's picture box, a new background clears the surface.
    m_backColor = color;
    m_surface.fill(m_backColor);
    update();
}

void PictureBox::setFontBold(bool bold)
{
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

void PictureBox::setPicture(const QImage& picture)
{
    m_picture = picture;
    // cls redraws the surface with the new picture at the top left and resets the current
    // position.
    cls();
    update();
}

void PictureBox::cls()
{
    fitSurface();
    m_surface.fill(m_backColor);
    if (!m_picture.isNull()) {
        QPainter painter(&m_surface);
        painter.drawImage(0, 0, m_picture);
    }
    m_currentX = 0;
    m_currentY = 0;
}

void PictureBox::setDevicePixel(int x, int y, QRgb rgb)
{
    // Writes straight into the RGB32 scan line; points outside the surface are ignored.
    if (x >= 0 && y >= 0 && x < m_surface.width() && y < m_surface.height())
        reinterpret_cast<QRgb*>(m_surface.scanLine(y))[x] = rgb;
}

void PictureBox::setPixel(int x, int y, QRgb rgb)
{
    fitSurface();
    // One logical pixel covers the device pixels from toDevice(x) up to, but not including,
    // toDevice(x + 1): at ratio 2, pixel 1 covers device pixels 2 and 3.
    for (int dy = toDevice(y); dy < toDevice(y + 1); ++dy)
        for (int dx = toDevice(x); dx < toDevice(x + 1); ++dx)
            setDevicePixel(dx, dy, rgb);
}

void PictureBox::line(double x1, double y1, double x2, double y2)
{
    fitSurface();
    // Bresenham on the device pixels, without the end point.
    int x = toDevice(toPixel(x1)), y = toDevice(toPixel(y1));
    const int xEnd = toDevice(toPixel(x2)), yEnd = toDevice(toPixel(y2));
    // dy is kept negative, so that the error term err = dx + dy serves lines in every direction.
    const int dx = std::abs(xEnd - x), dy = -std::abs(yEnd - y);
    const int sx = x < xEnd ? 1 : -1, sy = y < yEnd ? 1 : -1;
    const QRgb rgb = m_foreColor.rgb();
    // A level or upright line is one of the box's pixels thick, in whole device pixels; a
    // slanted one stays one device pixel thin, so that its steps stay even.
    const int thick = dx == 0 || dy == 0 ? qMax(1, int(std::floor(ratio() + 1e-9))) : 1;
    int err = dx + dy;
    // The end point is never set, and a line of zero length draws nothing.
    while (x != xEnd || y != yEnd) {
        for (int t = 0; t < thick; ++t)
            setDevicePixel(dy == 0 ? x : x + t, dy == 0 ? y + t : y, rgb);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    // The current position moves to the given end in caller units, not to the rounded device
    // point.
    m_currentX = x2;
    m_currentY = y2;
}

void PictureBox::pset(double x, double y, const QColor& color)
{
    // A width of one or less sets a single logical pixel; a wider pen draws a filled disc whose
    // diameter is m_drawWidth logical pixels.
    if (m_drawWidth <= 1) {
        setPixel(toPixel(x), toPixel(y), color.rgb());
    } else {
        fitSurface();
        QPainter painter(&m_surface);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        const double r = m_drawWidth / 2.0;
        painter.drawEllipse(QPointF(x / unitsPerPixel(), y / unitsPerPixel()), r, r);
    }
    m_currentX = x;
    m_currentY = y;
}

QColor PictureBox::point(double x, double y) const
{
    fitSurface();
    const int px = toDevice(toPixel(x)), py = toDevice(toPixel(y));
    // Outside the surface an invalid QColor comes back.
    if (px < 0 || py < 0 || px >= m_surface.width() || py >= m_surface.height())
        return {};
    return QColor::fromRgb(reinterpret_cast<const QRgb*>(m_surface.constScanLine(py))[px]);
}

void PictureBox::fillFromInk(const QRectF& box, bool fromRight, const QColor& ink)
{
    // In each row of the box, scanned from the left or from the right edge, every pixel from the
    // first one of the ink colour onwards becomes ink, so a row white, white, ink, white scanned
    // from the left ends white, white, ink, ink. Rows without that colour stay as they are, and
    // colours compare on RGB only, with the top byte masked off.
    fitSurface();
    const QRect r = deviceRect(box) & m_surface.rect();
    const QRgb rgb = ink.rgb();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(m_surface.scanLine(y));
        bool started = false;
        for (int i = 0; i < r.width(); ++i) {
            const int x = fromRight ? r.right() - i : r.left() + i;
            if (!started && (row[x] & 0xFFFFFF) == (rgb & 0xFFFFFF))
                started = true;
            if (started)
                row[x] = rgb;
        }
    }
}

void PictureBox::swapInk(const QRectF& box, const QColor& from, const QColor& to)
{
    // Replaces every pixel of colour `from` with `to` inside the box, comparing RGB only.
    fitSurface();
    const QRect r = deviceRect(box) & m_surface.rect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(m_surface.scanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            if ((row[x] & 0xFFFFFF) == (from.rgb() & 0xFFFFFF))
                row[x] = to.rgb();
    }
}

double PictureBox::textWidth(const QString& text) const
{
    return QFontMetrics(font()).horizontalAdvance(text) * unitsPerPixel();
}

double PictureBox::textHeight(const QString& text) const
{
    // Each newline adds a line: "a\nb" measures two font heights.
    const int lines = text.count(QLatin1Char('\n')) + 1;
    return QFontMetrics(font()).height() * lines * unitsPerPixel();
}

void PictureBox::print(const QString& text, bool endLine)
{
    fitSurface();
    if (!text.isEmpty()) {
        QPainter painter(&m_surface);
        painter.setFont(font());
        painter.setPen(m_foreColor);
        // Every text starts on a whole device pixel, its baseline too: the same digits then come
        // out of the same device pixels wherever they stand.
        const QFontMetricsF metrics(font());
        const int x = toDevice(toPixel(m_currentX));
        // The current Y is the top of the line; the font's ascent, rounded to device pixels, moves
        // it down to the baseline.
        const int baseline = toDevice(toPixel(m_currentY)) + int(std::lround(metrics.ascent() * ratio()));
        painter.drawText(QPointF(atDevicePixel(x), atDevicePixel(baseline)), text);
    }
    // Ending the line returns to the left edge and drops by the text's height, which is one line
    // even for empty text; otherwise the position moves right by the text's width.
    if (endLine) {
        m_currentX = 0;
        m_currentY += textHeight(text);
    } else {
        m_currentX += textWidth(text);
    }
}

void PictureBox::refresh()
{
    update();
}

double PictureBox::twipsPerPixelX() const
{
    return Twips::perPixel();
}

double PictureBox::twipsPerPixelY() const
{
    return Twips::perPixel();
}

void PictureBox::capturePointer()
{
    grabMouse();
}

void PictureBox::releasePointer()
{
    // Releases only its own grab, leaving another widget's capture alone.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

void PictureBox::fitSurface() const
{
    const int b = borderWidth();
    const double r = ratio();
    // The surface covers only the inside of the border, in device pixels.
    const QSize inner(toDevice(qMax(0, width() - 2 * b)), toDevice(qMax(0, height() - 2 * b)));
    if (inner == m_surface.size() && !m_surface.isNull() && m_surface.devicePixelRatio() == r)
        return;
    // What was drawn stays where it was (enlarged or reduced if the screen's scale changed);
    // new area takes the background and the picture.
    QImage next(inner.isEmpty() ? QSize(1, 1) : inner, QImage::Format_RGB32);
    next.setDevicePixelRatio(r);
    next.fill(m_backColor);
    if (!m_picture.isNull() || !m_surface.isNull()) {
        QPainter painter(&next);
        if (!m_picture.isNull())
            painter.drawImage(0, 0, m_picture);
        if (!m_surface.isNull())
            painter.drawImage(0, 0, m_surface);
    }
    if (inner.isEmpty()) {
        next = QImage(0, 0, QImage::Format_RGB32);
        next.setDevicePixelRatio(r);
    }
    m_surface = next;
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    fitSurface();
    QWidget::resizeEvent(event);
}

const QImage& PictureBox::surface() const
{
    fitSurface();
    return m_surface;
}

void PictureBox::hideEvent(QHideEvent* event)
{
    // A hidden control must not keep the pointer captured.
    releasePointer();
    QWidget::hideEvent(event);
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int b = borderWidth();
    // The border is drawn in whole device pixels: on a screen scaled to 125 % or 150 % a line one
    // pixel wide would fall across two device pixels and break up. Its lines together take the
    // device pixels the border's width covers; the picture never draws over them.
    const double ratio = devicePixelRatioF();
    // The band is the border's width in whole device pixels and at least b: b 2 gives 3 at ratio
    // 1.5 and 2 at ratio 1.25.
    const int band = b == 0 ? 0 : qMax(b, int(b * ratio + 1e-9));
    const QPalette& pal = palette();
    // From here on, painting coordinates are device pixels.
    painter.scale(1 / ratio, 1 / ratio);
    // The control's edges may fall inside a device pixel: those pixels take the face colour and
    // the border starts on the first whole one.
    const QPointF origin = painter.deviceTransform().map(QPointF(0, 0));
    const QSizeF size = QSizeF(this->size()) * ratio;
    // left and top are the distances from the widget's origin to the first whole device pixel;
    // `all` is the whole-device-pixel area within the widget.
    const double left = std::ceil(origin.x() - 1e-6) - origin.x();
    const double top = std::ceil(origin.y() - 1e-6) - origin.y();
    const QRectF all(left, top, std::floor(origin.x() + size.width() + 1e-6) - origin.x() - left,
                     std::floor(origin.y() + size.height() + 1e-6) - origin.y() - top);
    if (all.size() != size)
        painter.fillRect(QRectF(QPointF(0, 0), size), pal.color(QPalette::Window));
    // Draws one frame at the given inset: the top and left edges in one colour, the bottom and
    // right edges in the other, with the latter taking the corners they share.
    auto ring = [&](double inset, double thickness, const QColor& topLeft, const QColor& bottomRight) {
        const QRectF r = all.adjusted(inset, inset, -inset, -inset);
        painter.fillRect(QRectF(r.left(), r.top(), r.width() - thickness, thickness), topLeft);
        painter.fillRect(QRectF(r.left(), r.top(), thickness, r.height() - thickness), topLeft);
        painter.fillRect(QRectF(r.left(), r.bottom() - thickness, r.width(), thickness), bottomRight);
        painter.fillRect(QRectF(r.right() - thickness, r.top(), thickness, r.height()), bottomRight);
    };
    if (b == 2) {
        // Sunken 3D border: shadow and dark outside at the top left, light inside at the bottom right.
        const int outer = (band + 1) / 2;
        ring(0, outer, pal.color(QPalette::Dark), pal.color(QPalette::Light));
        ring(outer, band - outer, pal.color(QPalette::Shadow), pal.color(QPalette::Midlight));
    } else if (b == 1) {
        ring(0, band, Qt::black, Qt::black);
    }
    const QRectF inside = all.adjusted(band, band, -band, -band);
    painter.fillRect(inside, m_backColor);
    // The surface's device pixels onto the screen's, one for one, from the first whole device
    // pixel inside the border; never over the border.
    const QImage& pixels = surface();
    painter.setClipRect(inside);
    // The surface is drawn at its own size in device pixels, not stretched; the clip keeps any
    // part larger than the inside off the border.
    painter.drawImage(QRectF(inside.topLeft(), QSizeF(pixels.size())), pixels, QRectF(pixels.rect()));
}

void PictureBox::report(QMouseEvent* event, void (PictureBox::*signal)(int, int, double, double), int button)
{
    const int b = borderWidth();
    // Positions are measured from inside the border in logical pixels, then converted to the scale
    // units.
    const QPointF at = event->position() - QPointF(b, b);
    emit(this->*signal)(button, shiftCode(event->modifiers()), at.x() * unitsPerPixel(), at.y() * unitsPerPixel());
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    report(event, &PictureBox::mouseDown, buttonCode(event->button()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* event)
{
    // Move events report every held button; press and release report only the button that changed.
    report(event, &PictureBox::mouseMove, buttonsCode(event->buttons()));
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    report(event, &PictureBox::mouseUp, buttonCode(event->button()));
}
