#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// A picture box: a control with a persistent drawing surface (an image that survives
// being covered and is shown on refresh), drawing in its own coordinates (origin at the
// top-left corner of the inner area), text printing at a current position, and the
// pointer's presses, moves and releases reported in those coordinates with the window
// system's button and shift codes.
// The surface holds the screen's own pixels: on a scaled screen (125 %, 150 %...) each of the
// box's pixels covers one or more of them, and lines, points and text are drawn on those, in
// whole device pixels, rather than drawn at 100 % and enlarged.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    enum class ScaleMode { Twips, Pixels };
    enum class Appearance { Flat, ThreeD };
    enum class BorderStyle { None, FixedSingle };

    // Button codes: one bit each (a move reports the set held).
    static constexpr int LeftButton = 1, RightButton = 2, MiddleButton = 4;
    // Shift codes.
    static constexpr int ShiftKey = 1, CtrlKey = 2, AltKey = 4;
    static int buttonCode(Qt::MouseButton button);
    static int buttonsCode(Qt::MouseButtons buttons);
    static int shiftCode(Qt::KeyboardModifiers modifiers);

    explicit PictureBox(QWidget* parent = nullptr);

    // Coordinate unit and the inner area measured in it.
    void setScaleMode(ScaleMode mode);
    ScaleMode scaleMode() const { return m_scaleMode; }
    double scaleWidth() const;
    double scaleHeight() const;

    // Outer size and position in twips, in the container's coordinates.
    double outerWidthTwips() const;
    double outerHeightTwips() const;
    void setOuterSizeTwips(double width, double height);
    double leftTwips() const;
    double topTwips() const;
    void moveTwips(double left, double top);

    void setAppearance(Appearance appearance);
    Appearance appearance() const { return m_appearance; }
    void setBorderStyle(BorderStyle style);
    BorderStyle borderStyle() const { return m_borderStyle; }
    // Pixels the border takes on each side.
    int borderWidth() const;

    void setBackColor(const QColor& color);
    QColor backColor() const { return m_backColor; }
    void setForeColor(const QColor& color) { m_foreColor = color; }
    QColor foreColor() const { return m_foreColor; }
    void setFontBold(bool bold);
    bool fontBold() const { return font().bold(); }

    // The surface is always kept; the switch is there for callers that state it.
    void setAutoRedraw(bool on) { m_autoRedraw = on; }
    bool autoRedraw() const { return m_autoRedraw; }

    // The picture the box shows beneath its drawing, at its own size from the top-left
    // corner; clearing the surface shows it again.
    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }

    // Clears the surface to the background colour (and the picture) and puts the current
    // position at 0, 0.
    void cls();
    // A one-pixel line in the fore colour, the end point left out, like the window
    // system's own line drawing. Leaves the current position at the end point. On a scaled
    // screen a level or upright line is as many device pixels thick as one pixel covers
    // whole (one at 125-175 %, two at 200 %), at the start of its pixel; a slanted line is
    // one device pixel thin.
    void line(double x1, double y1, double x2, double y2);
    // A point: one pixel, or with a drawing width above 1 a filled circle of that
    // diameter (pixels) centred on it.
    void pset(double x, double y, const QColor& color);
    void setDrawWidth(int pixels) { m_drawWidth = qMax(1, pixels); }
    int drawWidth() const { return m_drawWidth; }
    // The colour of one pixel of the surface (its first device pixel); an invalid colour outside it.
    QColor point(double x, double y) const;
    // In each row of device pixels of `box` (in the box's units), scanning from its left edge (or
    // its right one with `fromRight`), every pixel from the first one of the colour `ink` to the
    // far edge takes that colour: a shape outlined by lines is filled at the screen's own pixels.
    void fillFromInk(const QRectF& box, bool fromRight, const QColor& ink);
    // Every device pixel of `box` that has the colour `from` takes the colour `to`.
    void swapInk(const QRectF& box, const QColor& from, const QColor& to);

    double textWidth(const QString& text) const;
    double textHeight(const QString& text) const;
    double currentX() const { return m_currentX; }
    double currentY() const { return m_currentY; }
    void setCurrentX(double x) { m_currentX = x; }
    void setCurrentY(double y) { m_currentY = y; }
    // Prints at the current position in the fore colour. A print that ends the line
    // moves down one line and back to x 0; otherwise the position moves past the text.
    void print(const QString& text, bool endLine = true);

    // Shows the surface as it stands.
    void refresh();

    double twipsPerPixelX() const;
    double twipsPerPixelY() const;

    // Pointer capture: every press, move and release of the program goes to this
    // picture until released. A hidden picture gives the capture up, so that it never
    // swallows a click meant for a visible control.
    void capturePointer();
    void releasePointer();

    // The drawing surface in device pixels (its devicePixelRatio is the screen's).
    const QImage& surface() const;

signals:
    void mouseDown(int button, int shift, double x, double y);
    void mouseMove(int button, int shift, double x, double y);
    void mouseUp(int button, int shift, double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double unitsPerPixel() const;
    int toPixel(double units) const;
    // The device pixel where a position of the box's own pixels falls, on one axis.
    int toDevice(double pixels) const;
    // The position in the box's pixels that the painter puts on the given device pixel.
    double atDevicePixel(int device) const;
    // The device pixels a rectangle in the box's units covers.
    QRect deviceRect(const QRectF& box) const;
    double ratio() const;
    // Keeps the surface the size of the inner area; a hidden widget's resize event
    // comes late, and drawing must not wait for it.
    void fitSurface() const;
    // Colours the device pixels that one of the box's pixels covers.
    void setPixel(int x, int y, QRgb rgb);
    void setDevicePixel(int x, int y, QRgb rgb);
    void report(QMouseEvent* event, void (PictureBox::*signal)(int, int, double, double), int button);

    mutable QImage m_surface;
    QImage m_picture;
    int m_drawWidth = 1;
    ScaleMode m_scaleMode = ScaleMode::Twips;
    Appearance m_appearance = Appearance::ThreeD;
    BorderStyle m_borderStyle = BorderStyle::FixedSingle;
    QColor m_backColor;
    QColor m_foreColor;
    bool m_autoRedraw = false;
    double m_currentX = 0;
    double m_currentY = 0;
};
