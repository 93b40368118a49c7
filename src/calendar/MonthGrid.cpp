/*
 * Works out the calendar's layout in whole numbers, apart from any drawing: cellSize fixes the
 * cells, the constructor keeps the month's length, its leading blanks and the cell size, and every
 * query derives its answer from those alone.
 */
#include "calendar/MonthGrid.h"

#include "calendar/CalendarDates.h"
#include "platform/WholeNumbers.h"

#include <algorithm>

namespace {

qint16 whole(double v)
{
    return static_cast<qint16>(Whole::round(v));
}

int idiv(double a, double b)
{
    return static_cast<int>(Whole::div(a, b));
}

} // namespace

MonthGrid::CellSize MonthGrid::cellSize(double textHeight, double textWidth, double pictureWidth, double pictureHeight)
{
    CellSize cell{whole(textWidth), whole(textHeight)};
    // E.g. text 13 high and a picture 120 high: 120 > 13 × 8, so each cell becomes 120 / 8 = 15
    // high.
    if (pictureHeight > cell.height * Rows)
        cell.height = static_cast<qint16>(idiv(whole(pictureHeight), Rows));
    if (pictureWidth > cell.width * Columns)
        cell.width = static_cast<qint16>(idiv(whole(pictureWidth), Columns));
    return cell;
}

QRect MonthGrid::Arrow::box() const
{
    return QRect(QPoint(std::min(tip.x(), upperBase.x()), upperBase.y()),
                 QPoint(std::max(tip.x(), upperBase.x()), lowerBase.y()));
}

MonthGrid::MonthGrid(int year, int month, int selectedDay, CellSize cell)
    : m_selected(selectedDay)
    , m_cell(cell)
{
    const QDate first = CalendarDates::serial(year, month, 1);
    if (first.isNull())
        return;
    // The day before the next month's first.
    const QDate next = CalendarDates::serial(year, month + 1, 1);
    // next.day() is 1, so day 0 runs back to this month's last day: 29 for a February of a leap
    // year.
    m_days = CalendarDates::serial(next.year(), next.month(), next.day() - 1).day();
    // Sunday is 1, so a month that starts on a Wednesday (4) has 3 blanks.
    m_leading = CalendarDates::weekday(first) - 1;
}

int MonthGrid::weekRows() const
{
    // The cells in use, rounded up to whole weeks: 3 blanks and 31 days make 34 cells, and (34 +
    // 6) / 7 = 5 rows.
    return m_days == 0 ? 0 : (m_leading + m_days + Columns - 1) / Columns;
}

QPoint MonthGrid::cellOfDay(int day) const
{
    const int index = m_leading + day - 1;
    // With 3 blanks, day 10 has index 12, which is column 5 of row 3; dayNumberAt(3, 5) gives 10
    // back.
    return QPoint(index % Columns, FirstDayRow + index / Columns);
}

int MonthGrid::dayNumberAt(int row, int column) const
{
    return (row - FirstDayRow) * Columns + column - m_leading + 1;
}

QRect MonthGrid::cellRect(int row, int column) const
{
    return QRect(column * m_cell.width, row * m_cell.height, m_cell.width, m_cell.height);
}

MonthGrid::Arrow MonthGrid::leftArrow() const
{
    const int w = m_cell.width, h = m_cell.height;
    return {{idiv(w, 3), idiv(h, 2)}, {idiv(w * 2, 3), idiv(h * 3, 4)}, {idiv(w * 2, 3), idiv(h, 4)}};
}

MonthGrid::Arrow MonthGrid::rightArrow() const
{
    const int w = m_cell.width, h = m_cell.height;
    const int left = w * (Columns - 1);
    return {{left + idiv(w * 2, 3), idiv(h, 2)}, {left + idiv(w, 3), idiv(h * 3, 4)}, {left + idiv(w, 3), idiv(h, 4)}};
}
