#pragma once

#include <QPoint>
#include <QRect>

// The drop-down calendar's month as a grid, computed apart from drawing it: 8 rows of 7 equal
// cells; row 0 holds the arrows to the previous and next month and the title, row 1 the
// weekday initials (Sunday first), rows 2 to 7 the days. A day's cell, the day under a cell and
// the arrows' triangles follow from the month and the cells' size alone.
class MonthGrid
{
public:
    static constexpr int Rows = 8;
    static constexpr int Columns = 7;
    static constexpr int FirstDayRow = 2;

    struct CellSize
    {
        qint16 width = 0;
        qint16 height = 0;
    };
    // Cells fit the text ("W" high, "000" wide), enlarged only to fill a larger picture.
    static CellSize cellSize(double textHeight, double textWidth, double pictureWidth, double pictureHeight);

    // A triangle in row 0 pointing away from the grid's middle, and the box it is scanned in.
    struct Arrow
    {
        QPoint tip;
        QPoint lowerBase; // the base's lower end (larger y)
        QPoint upperBase;
        QRect box() const;
    };

    // An empty grid: no month, no days.
    MonthGrid() = default;
    // The month of `year` (1 to 12); `selectedDay` is the day of the month that is current.
    MonthGrid(int year, int month, int selectedDay, CellSize cell);

    int daysInMonth() const { return m_days; }
    // Blank cells before day 1 in its row: 0 when the month starts on a Sunday.
    int leadingBlanks() const { return m_leading; }
    // Rows of days: 4 to 6.
    int weekRows() const;

    // The cell (x: column, y: row) of a day of the month.
    QPoint cellOfDay(int day) const;
    // The day number a cell of a day row stands for, counted from the month's day 1: below 1
    // or above daysInMonth() for a blank cell.
    int dayNumberAt(int row, int column) const;
    QPoint selectedCell() const { return cellOfDay(m_selected); }

    CellSize cell() const { return m_cell; }
    QRect cellRect(int row, int column) const;
    Arrow leftArrow() const;
    Arrow rightArrow() const;

private:
    int m_days = 0;
    int m_leading = 0;
    int m_selected = 0;
    CellSize m_cell;
};
