// The drop-down calendar's month grid, apart from drawing it: where each day goes, the blank
// cells, the rows of weeks, the selected day, and the arrows for a given size of the cells.
#include "calendar/MonthGrid.h"

#include <QDate>
#include <QTest>

class tst_MonthGrid : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a month's blanks before day 1, its length and its week rows. The week rows
    // are blanks plus days over seven, rounded up: six blanks and 31 days fill 37 cells, so six
    // rows, while no blanks and 28 days fill exactly four.
    void days_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("leading");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("weeks");
        // Months that start on each day of the week.
        QTest::newRow("starts on Sunday") << 2023 << 1 << 0 << 31 << 5;
        QTest::newRow("starts on Monday") << 2024 << 1 << 1 << 31 << 5;
        QTest::newRow("starts on Tuesday, leap February of 2000") << 2000 << 2 << 2 << 29 << 5;
        QTest::newRow("starts on Wednesday") << 2023 << 3 << 3 << 31 << 5;
        QTest::newRow("starts on Thursday, leap February") << 2024 << 2 << 4 << 29 << 5;
        QTest::newRow("starts on Friday, six rows") << 2023 << 12 << 5 << 31 << 6;
        QTest::newRow("starts on Saturday, six rows") << 2023 << 4 << 6 << 30 << 6;
        QTest::newRow("February of a common year") << 2023 << 2 << 3 << 28 << 5;
        // 1900 divides by 100 but not by 400, so its February has 28 days, unlike the February of
        // 2000.
        QTest::newRow("February of 1900, no leap year") << 1900 << 2 << 4 << 28 << 5;
        QTest::newRow("February in four rows") << 2015 << 2 << 0 << 28 << 4;
        QTest::newRow("30 days filling five rows to the end") << 2023 << 9 << 5 << 30 << 5;
        QTest::newRow("31 days over six rows") << 2023 << 7 << 6 << 31 << 6;
    }
    // Every cell of the day rows holds the day whose weekday is its column (Sunday first), as
    // Qt's own calendar counts them, or is blank; the selected day's cell is its day's.
    void days()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, leading);
        QFETCH(int, days);
        QFETCH(int, weeks);
        // The third argument selects a day; passing the month's length selects its last day, which
        // the final check compares against.
        const MonthGrid grid(year, month, days, {21, 16});
        QCOMPARE(grid.daysInMonth(), days);
        QCOMPARE(grid.leadingBlanks(), leading);
        QCOMPARE(grid.weekRows(), weeks);

        int found = 0, lastRow = 0;
        for (int row = MonthGrid::FirstDayRow; row < MonthGrid::Rows; ++row)
            for (int column = 0; column < MonthGrid::Columns; ++column) {
                const int day = grid.dayNumberAt(row, column);
                // Numbers outside 1 to days mark blank cells, so found counts only real days and
                // must end equal to the month's length.
                if (day < 1 || day > days)
                    continue;
                ++found;
                lastRow = row;
                // QDate numbers Monday 1 to Sunday 7, so modulo 7 puts Sunday in column 0 and
                // Monday to Saturday in columns 1 to 6.
                QCOMPARE(QDate(year, month, day).dayOfWeek() % 7, column);
                QCOMPARE(grid.cellOfDay(day), QPoint(column, row));
            }
        QCOMPARE(found, days);
        // The last day found lies in the last week row, which is FirstDayRow plus weeks less one.
        QCOMPARE(lastRow, MonthGrid::FirstDayRow + weeks - 1);
        QCOMPARE(grid.cellOfDay(1), QPoint(leading, MonthGrid::FirstDayRow));
        QCOMPARE(grid.selectedCell(), grid.cellOfDay(days));
    }

    void outsideTheDateRange()
    {
        // Year 10000 lies outside the dates the grid handles, and the grid must report an empty
        // month with no rows.
        const MonthGrid grid(10000, 1, 1, {21, 16});
        QCOMPARE(grid.daysInMonth(), 0);
        QCOMPARE(grid.weekRows(), 0);
    }

    void cellSize_data()
    {
        QTest::addColumn<double>("textHeight");
        QTest::addColumn<double>("textWidth");
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QSize>("cell");
        QTest::newRow("fits the text") << 16.0 << 21.0 << QSizeF(0, 0) << QSize(21, 16);
        // Half-way text sizes go to the even neighbour: 16.5 gives 16 and 20.5 gives 20.
        QTest::newRow("halves to the even neighbour") << 16.5 << 20.5 << QSizeF(0, 0) << QSize(20, 16);
        QTest::newRow("a smaller picture keeps the text's size") << 16.0 << 21.0 << QSizeF(140, 100) << QSize(21, 16);
        // The expected sizes match the picture split over seven columns and eight rows with the
        // fraction dropped, each way on its own. 300 / 7 gives 42 and 200 / 8 gives 25, both above
        // the text's 21 by 16, while 100 / 7 falls below 21 and leaves the width alone.
        QTest::newRow("a larger picture is filled") << 16.0 << 21.0 << QSizeF(300, 200) << QSize(42, 25);
        QTest::newRow("larger only one way") << 16.0 << 21.0 << QSizeF(100, 200) << QSize(21, 25);
    }
    void cellSize()
    {
        QFETCH(double, textHeight);
        QFETCH(double, textWidth);
        QFETCH(QSizeF, picture);
        QFETCH(QSize, cell);
        const MonthGrid::CellSize size = MonthGrid::cellSize(textHeight, textWidth, picture.width(), picture.height());
        QCOMPARE(QSize(size.width, size.height), cell);
    }

    void arrows_data()
    {
        QTest::addColumn<QSize>("cell");
        QTest::addColumn<QRect>("left");
        QTest::addColumn<QRect>("right");
        // The boxes run from a third to two thirds of the cell width and from a quarter to three
        // quarters of its height: 7 to 14 and 4 to 12 for 21 by 16. The right box is the same
        // shifted six cells, 6 * 21 + 7 = 133.
        QTest::newRow("21 x 16") << QSize(21, 16) << QRect(QPoint(7, 4), QPoint(14, 12))
                                 << QRect(QPoint(133, 4), QPoint(140, 12));
        QTest::newRow("30 x 20") << QSize(30, 20) << QRect(QPoint(10, 5), QPoint(20, 15))
                                 << QRect(QPoint(190, 5), QPoint(200, 15));
    }
    // Each arrow sits in the first or last cell of the title row and points outwards.
    void arrows()
    {
        QFETCH(QSize, cell);
        QFETCH(QRect, left);
        QFETCH(QRect, right);
        // The casts keep the braced list free of a narrowing conversion from int.
        const MonthGrid grid(2024, 2, 1, {qint16(cell.width()), qint16(cell.height())});
        const MonthGrid::Arrow l = grid.leftArrow(), r = grid.rightArrow();
        QCOMPARE(l.box(), left);
        QCOMPARE(r.box(), right);
        QVERIFY(grid.cellRect(0, 0).contains(l.box()));
        QVERIFY(grid.cellRect(0, MonthGrid::Columns - 1).contains(r.box()));
        QVERIFY(l.tip.x() < l.lowerBase.x());
        QVERIFY(r.tip.x() > r.lowerBase.x());
        // The tip is centred vertically in its box: for 21 by 16, (4 + 12) / 2 = 8.
        QCOMPARE(l.tip.y(), left.center().y());
    }
};

QTEST_GUILESS_MAIN(tst_MonthGrid)
#include "tst_monthgrid.moc"
