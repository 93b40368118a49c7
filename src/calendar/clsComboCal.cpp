#include "calendar/clsComboCal.h"

#include "calendar/CalendarDates.h"
#include "ui/ImageBox.h"
#include "ui/PictureBox.h"
#include "platform/SystemClock.h"
#include "ui/Twips.h"
#include "platform/WholeNumbers.h"

#include <QLineEdit>

namespace {

const char* const kMonthNames[12] = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                     "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};
const char kWeekdayInitials[] = "DLMMGVS";

// The fixed allowance for the picture's border, in twips whatever the screen's scale.
constexpr int kBorderTwips = 60;

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);

qint16 whole(double v)
{
    return static_cast<qint16>(Whole::round(v));
}

qint16 idiv(double a, double b)
{
    return static_cast<qint16>(Whole::div(a, b));
}

} // namespace

clsComboCal::clsComboCal(const SystemClock* clock)
    : m_clock(clock)
{
    setDateStyle(0);
}

void clsComboCal::setPictureControl(PictureBox* picture)
{
    m_picture = picture;
    if (m_picture)
        m_picture->raise(); // the open calendar covers whatever lies under it
}

QDate clsComboCal::CurrentDate() const
{
    return m_currentDate;
}

void clsComboCal::MouseDown(qint16 Button, qint16, float X, float Y)
{
    if (X < 0 || X > m_picture->scaleWidth() || Y < 0 || Y > m_picture->scaleHeight()) {
        m_picture->releasePointer();
        m_picture->hide();
        return;
    }
    if (Button != PictureBox::LeftButton)
        return;

    qint16 row = 0, col = 0;
    if (!cellOf(X, Y, row, col))
        return;
    m_downRow = row;
    m_downCol = col;
    m_arrowPressed = False;
    m_dayPressed = False;

    if (row == 0 && (col == 0 || col == 6)) {
        pressedArrowLook(col, true);
        m_arrowPressed = True;
        return;
    }
    if (row != 0 && takeDayOf(row, col))
        m_dayPressed = True;
    PaintCalendar(m_displayMonth, m_displayYear);
}

void clsComboCal::PaintCalendar(qint16 iNewMonth, qint16 iNewYear)
{
    PictureBox& pic = *m_picture;
    // A month outside the date range paints nothing; checked before anything is drawn.
    const QDate first = CalendarDates::serial(iNewYear, iNewMonth, 1);
    if (first.isNull())
        return;

    // Pixel units, a border, a cleared surface.
    pic.setScaleMode(PictureBox::ScaleMode::Pixels);
    if (pic.appearance() != PictureBox::Appearance::ThreeD)
        pic.setBorderStyle(PictureBox::BorderStyle::FixedSingle);
    const QColor buttonFace = pic.palette().color(QPalette::Button);
    const QColor buttonShadow = pic.palette().color(QPalette::Dark);
    pic.setBackColor(buttonFace);
    pic.setAutoRedraw(true);
    pic.cls();

    // The month shown from now on.
    m_displayMonth = iNewMonth;
    m_displayYear = iNewYear;

    // Cells fit the text, enlarged only to fill a larger picture.
    m_cellHeight = whole(pic.textHeight(QStringLiteral("W")));
    if (pic.scaleHeight() > m_cellHeight * 8)
        m_cellHeight = idiv(whole(pic.scaleHeight()), 8);
    m_cellWidth = whole(pic.textWidth(QStringLiteral("000")));
    if (pic.scaleWidth() > m_cellWidth * 7)
        m_cellWidth = idiv(whole(pic.scaleWidth()), 7);

    // The picture takes the grid's size plus the border's allowance.
    pic.setOuterSizeTwips(m_cellWidth * 7 * pic.twipsPerPixelX() + kBorderTwips,
                          m_cellHeight * 8 * pic.twipsPerPixelY() + kBorderTwips);
    const double scaleWidth = pic.scaleWidth();
    const double scaleHeight = pic.scaleHeight();

    // Raised frame.
    pic.setForeColor(kWhite);
    pic.line(0, 0, scaleWidth, 0);
    pic.line(0, 0, 0, scaleHeight);
    pic.setForeColor(buttonShadow);
    pic.line(scaleWidth - 1, 1, scaleWidth - 1, scaleHeight);
    pic.line(1, scaleHeight - 1, scaleWidth - 1, scaleHeight - 1);

    // Left arrow.
    pic.setForeColor(kBlack);
    m_leftArrowX1 = idiv(m_cellWidth, 3);
    m_leftArrowY1 = idiv(m_cellHeight, 2);
    m_leftArrowX2 = idiv(m_cellWidth * 2, 3);
    m_leftArrowY2 = idiv(m_cellHeight * 3, 4);
    m_leftArrowX3 = idiv(m_cellWidth * 2, 3);
    m_leftArrowY3 = idiv(m_cellHeight, 4);
    pic.line(m_leftArrowX1, m_leftArrowY1, m_leftArrowX2, m_leftArrowY2);
    pic.line(m_leftArrowX1, m_leftArrowY1, m_leftArrowX3, m_leftArrowY3);
    pic.line(m_leftArrowX2, m_leftArrowY2, m_leftArrowX3, m_leftArrowY3);
    fillArrow(m_leftArrowX1, m_leftArrowX2, m_leftArrowY3, m_leftArrowY2);

    // Right arrow, each row scanned from the tip leftwards.
    m_rightArrowX1 = m_cellWidth * 6 + idiv(m_cellWidth * 2, 3);
    m_rightArrowY1 = idiv(m_cellHeight, 2);
    m_rightArrowX2 = m_cellWidth * 6 + idiv(m_cellWidth, 3);
    m_rightArrowY2 = idiv(m_cellHeight * 3, 4);
    m_rightArrowX3 = m_cellWidth * 6 + idiv(m_cellWidth, 3);
    m_rightArrowY3 = idiv(m_cellHeight, 4);
    pic.line(m_rightArrowX1, m_rightArrowY1, m_rightArrowX2, m_rightArrowY2);
    pic.line(m_rightArrowX1, m_rightArrowY1, m_rightArrowX3, m_rightArrowY3);
    pic.line(m_rightArrowX2, m_rightArrowY2, m_rightArrowX3, m_rightArrowY3);
    fillArrow(m_rightArrowX1, m_rightArrowX2, m_rightArrowY3, m_rightArrowY2);

    // Title: month and year.
    pic.setForeColor(kBlue);
    const QString title = QString::fromLatin1(kMonthNames[first.month() - 1]) + QLatin1Char(' ')
                          + QString::number(iNewYear);
    pic.setFontBold(true);
    pic.setCurrentY(idiv(whole(m_cellHeight - pic.textHeight(title)), 2));
    pic.setCurrentX(idiv(whole(scaleWidth - pic.textWidth(title)), 2));
    pic.print(title);
    pic.setFontBold(false);
    pic.setForeColor(kBlack);

    // Weekday initials.
    pic.setCurrentY(m_cellHeight + idiv(whole(m_cellHeight - pic.textHeight(QStringLiteral("W"))), 2));
    for (int i = 0; i <= 6; ++i) {
        const QString letter = QString(QLatin1Char(kWeekdayInitials[i]));
        pic.setCurrentX(i * m_cellWidth + idiv(whole(m_cellWidth - pic.textWidth(letter)), 2));
        pic.print(letter, false);
    }

    // The current date moves into the month shown, with run-on.
    m_currentDate = CalendarDates::serial(m_displayYear, m_displayMonth,
                                          m_currentDate.isNull() ? 1 : m_currentDate.day());

    // Days in the month shown: the day before the next month's first.
    const QDate next = CalendarDates::serial(iNewYear, iNewMonth + 1, 1);
    const QDate last = CalendarDates::serial(next.year(), next.month(), next.day() - 1);
    m_daysInMonth = static_cast<qint16>(last.day());

    // Day numbers.
    qint16 col = static_cast<qint16>(CalendarDates::weekday(first) - 1);
    qint16 row = 2;
    qint16 selectedRow = 0, selectedCol = 0;
    pic.setCurrentY(2 * m_cellHeight + idiv(whole(m_cellHeight - pic.textHeight(QStringLiteral("W"))), 2));
    for (qint16 d = 1; d <= m_daysInMonth; ++d) {
        if (m_currentDate.day() == d) {
            selectedRow = row;
            selectedCol = col;
        }
        const QString text = QString::number(d);
        pic.setCurrentX(col * m_cellWidth + idiv(whole(m_cellWidth - pic.textWidth(text)), 2));
        pic.print(text, false);
        col = static_cast<qint16>((col + 1) % 7);
        if (col == 0) {
            pic.setCurrentY(pic.currentY() + m_cellHeight);
            ++row;
        }
    }

    // Sunken bevel around the selected day.
    const int r = selectedRow, c = selectedCol;
    pic.setForeColor(buttonShadow);
    pic.line(c * m_cellWidth + 1, r * m_cellHeight + 1, c * m_cellWidth + 1, (r + 1) * m_cellHeight + 1);
    pic.line(c * m_cellWidth + 1, r * m_cellHeight + 1, (c + 1) * m_cellWidth + 1, r * m_cellHeight + 1);
    pic.setForeColor(kWhite);
    pic.line((c + 1) * m_cellWidth + 1, r * m_cellHeight + 1, (c + 1) * m_cellWidth + 1, (r + 1) * m_cellHeight + 1);
    pic.line(c * m_cellWidth + 1, (r + 1) * m_cellHeight + 1, (c + 1) * m_cellWidth + 1, (r + 1) * m_cellHeight + 1);

    // Show what was drawn.
    pic.refresh();
}

void clsComboCal::MouseUp(qint16 Button, qint16, float X, float Y)
{
    if (Button != PictureBox::LeftButton)
        return;
    qint16 row = 0, col = 0;
    if (!cellOf(X, Y, row, col))
        return;

    if (m_arrowPressed && row == 0 && (col == 0 || col == 6)) {
        const int step = col == 0 ? -1 : 1;
        const QDate n = CalendarDates::serial(m_displayYear, m_displayMonth + step, 1);
        if (n.isNull())
            return; // no month to page to beyond the ends of the date range
        m_displayMonth = static_cast<qint16>(n.month());
        m_displayYear = static_cast<qint16>(n.year());
        PaintCalendar(m_displayMonth, m_displayYear);
        return;
    }

    if (m_dayPressed && row != 0)
        takeDayOf(row, col);
    m_arrowPressed = False;
    PaintCalendar(m_displayMonth, m_displayYear);
    if (m_dayPressed) {
        if (m_text)
            m_text->setText(CalendarDates::shortDate(m_currentDate));
        m_picture->hide();
    }
}

void clsComboCal::MouseMove(qint16 Button, qint16, float X, float Y)
{
    if (Button != PictureBox::LeftButton)
        return;
    qint16 row = 0, col = 0;
    if (!cellOf(X, Y, row, col))
        return;
    if (row == m_downRow && col == m_downCol)
        return;

    if (m_downRow == 0 && (m_downCol == 0 || m_downCol == 6)) {
        pressedArrowLook(m_downCol, false);
        return;
    }
    if (row != 0)
        takeDayOf(row, col);
    PaintCalendar(m_displayMonth, m_displayYear);
}

void clsComboCal::setButtonControl(ImageBox* button)
{
    m_button = button;
    copyUpPicture();
}

void clsComboCal::setButtonDownPicture(ImageBox* picture)
{
    m_downPicture = picture;
}

void clsComboCal::setButtonUpPicture(ImageBox* picture)
{
    m_upPicture = picture;
    copyUpPicture();
}

void clsComboCal::ButtonMouseDown(qint16 Button, qint16, float, float)
{
    if (Button == PictureBox::LeftButton && m_button && m_downPicture)
        m_button->setPicture(m_downPicture->picture());
}

void clsComboCal::ButtonMouseUp(qint16 Button, qint16, float, float)
{
    if (Button == PictureBox::LeftButton)
        copyUpPicture();
}

void clsComboCal::ButtonClick()
{
    PictureBox& pic = *m_picture;
    if (pic.isVisible()) {
        pic.hide();
        return;
    }

    // Hang the picture from the text box, its right edge on the button's.
    const double textLeft = Twips::fromPixels(m_text->x());
    const double textTop = Twips::fromPixels(m_text->y());
    const double textHeight = Twips::fromPixels(m_text->height());
    const double buttonLeft = Twips::fromPixels(m_button->x());
    const double buttonWidth = Twips::fromPixels(m_button->width());
    pic.moveTwips(textLeft + kBorderTwips, textTop + textHeight);
    pic.setOuterSizeTwips(buttonLeft + buttonWidth - textLeft - kBorderTwips, pic.outerHeightTwips());

    qint16 month = 0, year = 0;
    const QDate typed = CalendarDates::fromText(m_text->text());
    if (typed.isValid()) {
        m_currentDate = typed;
        month = static_cast<qint16>(typed.month());
        year = static_cast<qint16>(typed.year());
    } else {
        const QDate today = m_clock->now().date();
        month = static_cast<qint16>(today.month());
        year = static_cast<qint16>(today.year());
    }
    PaintCalendar(month, year);
    pic.show();
    pic.raise();
    pic.capturePointer();
}

void clsComboCal::setTextControl(QLineEdit* text)
{
    m_text = text;
}

qint16 clsComboCal::DateStyle() const
{
    return m_style;
}

void clsComboCal::setDateStyle(qint16 style)
{
    if (style >= 0 && style <= 2)
        m_style = style;
}

QRect clsComboCal::leftArrowBox() const
{
    return QRect(QPoint(m_leftArrowX1, m_leftArrowY3), QPoint(m_leftArrowX2, m_leftArrowY2));
}

QRect clsComboCal::rightArrowBox() const
{
    return QRect(QPoint(m_rightArrowX2, m_rightArrowY3), QPoint(m_rightArrowX1, m_rightArrowY2));
}

void clsComboCal::copyUpPicture()
{
    // Either reference may not be given yet; the copy then simply does not happen.
    if (m_button && m_upPicture)
        m_button->setPicture(m_upPicture->picture());
}

bool clsComboCal::cellOf(float X, float Y, qint16& row, qint16& col) const
{
    if (m_cellWidth == 0 || m_cellHeight == 0)
        return false;
    row = idiv(Y, m_cellHeight);
    col = idiv(X, m_cellWidth);
    return true;
}

qint16 clsComboCal::dayOfCell(qint16 row, qint16 col) const
{
    const int offset = CalendarDates::weekday(CalendarDates::serial(m_displayYear, m_displayMonth, 1)) - 1;
    return static_cast<qint16>((row - 2) * 7 + col - offset + 1);
}

bool clsComboCal::takeDayOf(qint16 row, qint16 col)
{
    const qint16 day = dayOfCell(row, col);
    const bool valid = day > 0 && day <= m_daysInMonth;
    m_currentDate = valid ? CalendarDates::serial(m_displayYear, m_displayMonth, day) : QDate();
    return valid;
}

void clsComboCal::fillArrow(int fromX, int toX, int fromY, int toY)
{
    PictureBox& pic = *m_picture;
    const int step = fromX <= toX ? 1 : -1;
    for (int y = fromY; y <= toY; ++y) {
        bool started = false;
        for (int x = fromX; x != toX + step; x += step) {
            if (!started && pic.point(x, y) == kBlack)
                started = true;
            if (started)
                pic.pset(x, y, kBlack);
        }
    }
}

void clsComboCal::swapArrowInk(int fromX, int toX, int fromY, int toY, bool pressed)
{
    PictureBox& pic = *m_picture;
    const QColor from = pressed ? kBlack : kWhite;
    const QColor to = pressed ? kWhite : kBlack;
    const int step = fromX <= toX ? 1 : -1;
    for (int y = fromY; y <= toY; ++y)
        for (int x = fromX; x != toX + step; x += step)
            if (pic.point(x, y) == from)
                pic.pset(x, y, to);
    // The changed pixels reach the screen at once; the grid itself is not repainted.
    pic.refresh();
}

void clsComboCal::pressedArrowLook(qint16 col, bool pressed)
{
    if (col == 0)
        swapArrowInk(m_leftArrowX1, m_leftArrowX2, m_leftArrowY3, m_leftArrowY2, pressed);
    else
        swapArrowInk(m_rightArrowX1, m_rightArrowX2, m_rightArrowY3, m_rightArrowY2, pressed);
}
