#include "calendar/clsComboCal.h"

#include "calendar/CalendarDates.h"
#include "platform/SystemClock.h"
#include "platform/WholeNumbers.h"
#include "ui/ImageBox.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"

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

    // The current date moves into the month shown, with run-on.
    m_currentDate = CalendarDates::serial(m_displayYear, m_displayMonth,
                                          m_currentDate.isNull() ? 1 : m_currentDate.day());
    const MonthGrid::CellSize cell = MonthGrid::cellSize(
        pic.textHeight(QStringLiteral("W")), pic.textWidth(QStringLiteral("000")), pic.scaleWidth(), pic.scaleHeight());
    m_grid = MonthGrid(iNewYear, iNewMonth, m_currentDate.day(), cell);
    const int cellWidth = cell.width, cellHeight = cell.height;

    // The picture takes the grid's size plus the border's allowance.
    pic.setOuterSizeTwips(cellWidth * MonthGrid::Columns * pic.twipsPerPixelX() + kBorderTwips,
                          cellHeight * MonthGrid::Rows * pic.twipsPerPixelY() + kBorderTwips);
    const double scaleWidth = pic.scaleWidth();
    const double scaleHeight = pic.scaleHeight();

    // Raised frame.
    pic.setForeColor(kWhite);
    pic.line(0, 0, scaleWidth, 0);
    pic.line(0, 0, 0, scaleHeight);
    pic.setForeColor(buttonShadow);
    pic.line(scaleWidth - 1, 1, scaleWidth - 1, scaleHeight);
    pic.line(1, scaleHeight - 1, scaleWidth - 1, scaleHeight - 1);

    // The arrows: outlined, then filled row by row from the tip.
    pic.setForeColor(kBlack);
    for (const MonthGrid::Arrow& arrow : {m_grid.leftArrow(), m_grid.rightArrow()}) {
        pic.line(arrow.tip.x(), arrow.tip.y(), arrow.lowerBase.x(), arrow.lowerBase.y());
        pic.line(arrow.tip.x(), arrow.tip.y(), arrow.upperBase.x(), arrow.upperBase.y());
        pic.line(arrow.lowerBase.x(), arrow.lowerBase.y(), arrow.upperBase.x(), arrow.upperBase.y());
        fillArrow(arrow);
    }

    // Title: month and year.
    pic.setForeColor(kBlue);
    const QString title = QString::fromLatin1(kMonthNames[first.month() - 1]) + QLatin1Char(' ')
                          + QString::number(iNewYear);
    pic.setFontBold(true);
    pic.setCurrentY(idiv(whole(cellHeight - pic.textHeight(title)), 2));
    pic.setCurrentX(idiv(whole(scaleWidth - pic.textWidth(title)), 2));
    pic.print(title);
    pic.setFontBold(false);
    pic.setForeColor(kBlack);

    // Weekday initials.
    // A line of text centred in its row.
    const int textTop = idiv(whole(cellHeight - pic.textHeight(QStringLiteral("W"))), 2);
    pic.setCurrentY(cellHeight + textTop);
    for (int i = 0; i < MonthGrid::Columns; ++i) {
        const QString letter = QString(QLatin1Char(kWeekdayInitials[i]));
        pic.setCurrentX(i * cellWidth + idiv(whole(cellWidth - pic.textWidth(letter)), 2));
        pic.print(letter, false);
    }

    // Day numbers.
    for (int d = 1; d <= m_grid.daysInMonth(); ++d) {
        const QPoint at = m_grid.cellOfDay(d);
        const QString text = QString::number(d);
        pic.setCurrentY(at.y() * cellHeight + textTop);
        pic.setCurrentX(at.x() * cellWidth + idiv(whole(cellWidth - pic.textWidth(text)), 2));
        pic.print(text, false);
    }

    // Sunken bevel around the selected day.
    const QRect s = m_grid.cellRect(m_grid.selectedCell().y(), m_grid.selectedCell().x()).translated(1, 1);
    const int left = s.left(), top = s.top(), right = left + cellWidth, bottom = top + cellHeight;
    pic.setForeColor(buttonShadow);
    pic.line(left, top, left, bottom);
    pic.line(left, top, right, top);
    pic.setForeColor(kWhite);
    pic.line(right, top, right, bottom);
    pic.line(left, bottom, right, bottom);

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

bool clsComboCal::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (!m_picture || !m_picture->isVisible() || m_displayMonth == 0)
        return false;
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // The day marked, or the 1st while a blank cell left none.
    const QDate marked = m_currentDate.isNull() ? CalendarDates::serial(m_displayYear, m_displayMonth, 1)
                                                : m_currentDate;
    QDate next;
    switch (key) {
    case Qt::Key_Left: next = marked.addDays(-1); break;
    case Qt::Key_Right: next = marked.addDays(1); break;
    case Qt::Key_Up: next = marked.addDays(-7); break;
    case Qt::Key_Down: next = marked.addDays(7); break;
    case Qt::Key_PageUp: next = marked.addMonths(-1); break; // the 31st becomes the month's last day
    case Qt::Key_PageDown: next = marked.addMonths(1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_currentDate = marked;
        PaintCalendar(m_displayMonth, m_displayYear);
        if (m_text)
            m_text->setText(CalendarDates::shortDate(m_currentDate));
        m_picture->hide();
        return true;
    case Qt::Key_Escape:
        m_picture->releasePointer();
        m_picture->hide();
        return true;
    default: return false;
    }
    // Beyond the ends of the date range the day stays where it is.
    if (CalendarDates::serial(next.year(), next.month(), 1).isNull())
        return true;
    m_currentDate = next;
    PaintCalendar(static_cast<qint16>(next.month()), static_cast<qint16>(next.year()));
    return true;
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
    return m_grid.leftArrow().box();
}

QRect clsComboCal::rightArrowBox() const
{
    return m_grid.rightArrow().box();
}

void clsComboCal::copyUpPicture()
{
    // Either reference may not be given yet; the copy then simply does not happen.
    if (m_button && m_upPicture)
        m_button->setPicture(m_upPicture->picture());
}

bool clsComboCal::cellOf(float X, float Y, qint16& row, qint16& col) const
{
    const MonthGrid::CellSize cell = m_grid.cell();
    if (cell.width == 0 || cell.height == 0)
        return false;
    row = idiv(Y, cell.height);
    col = idiv(X, cell.width);
    return true;
}

bool clsComboCal::takeDayOf(qint16 row, qint16 col)
{
    const int day = m_grid.dayNumberAt(row, col);
    const bool valid = day > 0 && day <= m_grid.daysInMonth();
    m_currentDate = valid ? CalendarDates::serial(m_displayYear, m_displayMonth, day) : QDate();
    return valid;
}

namespace {

// The pixels an arrow's box covers, whole, in the picture's pixels.
QRectF arrowArea(const MonthGrid::Arrow& arrow)
{
    const QRect box = arrow.box();
    return QRectF(box.left(), box.top(), box.width(), box.height());
}

} // namespace

void clsComboCal::fillArrow(const MonthGrid::Arrow& arrow)
{
    // Each row is painted black from the first black pixel met scanning from the tip (the slanted
    // edge) to the upright side; the rows are the screen's own, so the edge steps as finely as it
    // can be drawn.
    m_picture->fillFromInk(arrowArea(arrow), arrow.tip.x() > arrow.lowerBase.x(), kBlack);
}

void clsComboCal::swapArrowInk(const MonthGrid::Arrow& arrow, bool pressed)
{
    PictureBox& pic = *m_picture;
    pic.swapInk(arrowArea(arrow), pressed ? kBlack : kWhite, pressed ? kWhite : kBlack);
    // The changed pixels reach the screen at once; the grid itself is not repainted.
    pic.refresh();
}

void clsComboCal::pressedArrowLook(qint16 col, bool pressed)
{
    swapArrowInk(col == 0 ? m_grid.leftArrow() : m_grid.rightArrow(), pressed);
}
