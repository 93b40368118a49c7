/*
 * Checks the combo calendar from several sides: the date helpers' parsing, formatting and rolling
 * over of out-of-range dates; painting, checked pixel by pixel through the fixture's picture;
 * property setters; the image box's click rule; and whole press, move and release sequences on the
 * open calendar. Data-driven tests pair a `_data` function that fills named columns with a test
 * that reads them back through QFETCH, one run per row. Most tests build a fresh CalendarFixture,
 * so painting and pointer state never carry over between rows.
 */
#include "CalendarFixture.h"

#include "calendar/CalendarDates.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace {
// Arrows and day numbers are checked against pure black.
const QRgb kBlack = qRgb(0, 0, 0);
// White is the bevel's light side and the colour a pressed arrow turns.
const QRgb kWhite = qRgb(255, 255, 255);
} // namespace

class TestComboCal : public QObject
{
    Q_OBJECT

private slots:
    // An invalid QDate in the expected column means the text must be refused, not read as some
    // nearby day.
    void dateServices_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("short form, four-digit year") << "15/03/1997" << QDate(1997, 3, 15);
        QTest::newRow("dashes and two-digit year") << "5-3-97" << QDate(1997, 3, 5);
        QTest::newRow("two-digit year of this century") << "13/12/26" << QDate(2026, 12, 13);
        QTest::newRow("no such day") << "31/02/1997" << QDate();
        QTest::newRow("year first is not the Italian order") << "1997/03/15" << QDate();
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("digits only") << "15031997" << QDate();
        QTest::newRow("long form") << "sabato 13 dicembre 1997" << QDate(1997, 12, 13);
    }
    // For each accepted text, the short form that shortDate writes must also parse back to the
    // same day.
    void dateServices()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        QCOMPARE(CalendarDates::fromText(text), expected);
        if (expected.isValid()) // what the calendar writes reads back as the same day
            QCOMPARE(CalendarDates::fromText(CalendarDates::shortDate(expected)), expected);
    }

    // Weekday numbering runs from Sunday as 1 to Saturday as 7, unlike QDate::dayOfWeek, where
    // Monday is 1 and Sunday 7.
    void dateFormsUnderTheUsersLocale()
    {
        QCOMPARE(CalendarDates::shortDate(QDate(1997, 3, 5)), QString("05/03/1997"));
        QCOMPARE(CalendarDates::format(QDate(1997, 12, 13), "dddd dd MMMM yyyy"), QString("sabato 13 dicembre 1997"));
        QCOMPARE(CalendarDates::weekday(QDate(1997, 3, 2)), 1); // a Sunday
        QCOMPARE(CalendarDates::weekday(QDate(1997, 3, 1)), 7); // a Saturday
    }

    // serial rolls out-of-range parts into neighbouring months. For example, 31 February 1997 is 3
    // days past February's 28, so it gives 3 March. Month 0 is December of the year before, and
    // day 0 is the last day of the month before.
    void runOn_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("31 February") << 1997 << 2 << 31 << QDate(1997, 3, 3);
        QTest::newRow("month 13") << 1997 << 13 << 1 << QDate(1998, 1, 1);
        QTest::newRow("month 0") << 1997 << 0 << 1 << QDate(1996, 12, 1);
        QTest::newRow("day 0") << 1997 << 3 << 0 << QDate(1997, 2, 28);
        QTest::newRow("1900 is no leap year") << 1900 << 2 << 29 << QDate(1900, 3, 1);
        QTest::newRow("past the last year") << 9999 << 13 << 1 << QDate();
    }
    // Only the date serial builds is compared; the calendar itself is not involved.
    void runOn()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QDate, expected);
        QCOMPARE(CalendarDates::serial(year, month, day), expected);
    }

    // before is a date loaded through the text box first (invalid for none). firstColumn is the
    // column of the 1st, with Sunday as 0. after is CurrentDate once the month is painted. In the
    // last row, day 31 carried into February 1997 runs on 3 days, to 3 March.
    void paintCalendar_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("before");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("firstColumn");
        QTest::addColumn<QDate>("after");
        QTest::newRow("31 days from a Saturday fill rows 2-7") << 3 << 1997 << QDate() << 31 << 6 << QDate(1997, 3, 1);
        QTest::newRow("28 days from a Sunday fill rows 2-5")
            << 2 << 2015 << QDate(2015, 1, 9) << 28 << 0 << QDate(2015, 2, 9);
        QTest::newRow("leap February") << 2 << 1996 << QDate(1996, 1, 29) << 29 << 4 << QDate(1996, 2, 29);
        QTest::newRow("February 1900") << 2 << 1900 << QDate() << 28 << 4 << QDate(1900, 2, 1);
        QTest::newRow("December runs through January")
            << 12 << 1997 << QDate(1997, 11, 30) << 31 << 1 << QDate(1997, 12, 30);
        QTest::newRow("31 January painted as February")
            << 2 << 1997 << QDate(1997, 1, 31) << 28 << 6 << QDate(1997, 3, 3);
    }
    // The grid is read as one run of 42 cells, rows 2 to 7, numbered from 0 at row 2, column 0.
    void paintCalendar()
    {
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(QDate, before);
        QFETCH(int, days);
        QFETCH(int, firstColumn);
        QFETCH(QDate, after);

        CalendarFixture f;
        if (before.isValid()) { // a date taken from the text box stays as it is
            f.text->setText(CalendarDates::shortDate(before));
            f.combo.ButtonClick();
            QCOMPARE(f.combo.CurrentDate(), before);
        }
        f.combo.PaintCalendar(qint16(month), qint16(year));

        QCOMPARE(f.combo.daysInMonth(), days);
        QCOMPARE(f.combo.CurrentDate(), after);
        // Day numbers stand in the cells from the first's weekday on, and nowhere else.
        for (int row = 2; row <= 7; ++row)
            for (int col = 0; col <= 6; ++col) {
                // For example, in March 1997 (firstColumn 6), index 6 (row 2, col 6) holds the 1st
                // and index 36 (row 7, col 1) the 31st; index 37 onward stays blank.
                const int index = (row - 2) * 7 + col;
                const bool holdsDay = index >= firstColumn && index < firstColumn + days;
                QVERIFY2(f.inked(row, col) == holdsDay, qPrintable(QString("row %1 col %2").arg(row).arg(col)));
            }
        // The weekday row and the title are drawn.
        for (int col = 0; col <= 6; ++col)
            QVERIFY(f.inked(1, col));
        // Only the middle column of the title row is checked, since columns 0 and 6 hold the
        // arrows.
        QVERIFY(f.inked(0, 3));

        // The bevel: shadow on the left and top of the marked cell, white on the right and bottom.
        const int w = f.combo.cellWidth(), h = f.combo.cellHeight();
        // The marked cell is found from after's day of the month. For leap February 1996, the 29th
        // gives index 4 + 28 = 32, which is row 6, column 4.
        const int index = firstColumn + after.day() - 1;
        const int r = 2 + index / 7, c = index % 7;
        // Shadow pixels are sampled one pixel inside the cell's left and top edges.
        QCOMPARE(f.at(c * w + 1, r * h + h / 2), f.shadow());
        QCOMPARE(f.at(c * w + w / 2, r * h + 1), f.shadow());
        if (c < 6) // the last column's right side falls just outside the picture
            QCOMPARE(f.at((c + 1) * w + 1, r * h + h / 2), kWhite);
        QCOMPARE(f.at(c * w + w / 2, (r + 1) * h + 1), kWhite);
        // ... and around no other day.
        for (int other = 1; other <= days; ++other) {
            // Every other day is sampled at the same spot inside its left edge; none may carry the
            // shadow.
            const int i = firstColumn + other - 1;
            if (other != after.day())
                QVERIFY(f.at((i % 7) * w + 1, (2 + i / 7) * h + h / 2) != f.shadow());
        }
    }

    // The picture is taller than eight 13-pixel lines. The cells grow to 14 pixels, so 8 rows take
    // 112 of the 117 inner pixels, and the picture's scale is set to exactly the grid's size.
    void cellsFillALargerPicture()
    {
        CalendarFixture f;
        // In pixel scale mode, textHeight and textWidth report pixels, so they can be compared
        // with the cell size.
        f.picture->setScaleMode(PictureBox::ScaleMode::Pixels);
        QCOMPARE(f.picture->textHeight("W"), 13.0);
        // At 15 twips per pixel, as set by the fixture, 1815 twips is 121 pixels.
        QCOMPARE(f.picture->height(), 121); // 1815 twips: 117 pixels inside the 3D border
        f.combo.PaintCalendar(6, 1997);
        QCOMPARE(f.combo.cellHeight(), 14);
        // A cell is as wide as three digit zeros in the picture's font.
        QCOMPARE(f.combo.cellWidth(), qint16(f.picture->textWidth("000")));
        QCOMPARE(f.picture->scaleHeight(), 8 * 14.0);
        QCOMPARE(f.picture->scaleWidth(), 7.0 * f.combo.cellWidth());
        // The raised frame along the edges.
        QCOMPARE(f.at(5, 0), kWhite);
        QCOMPARE(f.at(0, 50), kWhite);
        // The frame has shadow along the right and bottom edges.
        QCOMPARE(f.at(f.picture->scaleWidth() - 1, 50), f.shadow());
        QCOMPARE(f.at(50, f.picture->scaleHeight() - 1), f.shadow());
        // A later paint keeps the cell size.
        f.combo.PaintCalendar(7, 1997);
        QCOMPARE(f.combo.cellHeight(), 14);
    }

    // Each arrow must be a solid triangle that fills its box, and pressing an arrow must repaint
    // it.
    void arrowsAreFilledTriangles()
    {
        CalendarFixture f;
        f.combo.PaintCalendar(6, 1997);
        const auto checkArrow = [&](const QRect& box, bool pointsLeft) {
            const int w = f.combo.cellWidth(), h = f.combo.cellHeight();
            // tipX is the pointed end of the arrow and sideX its flat upright side.
            const int tipX = pointsLeft ? box.left() : box.right();
            const int sideX = pointsLeft ? box.right() : box.left();
            int widest = 0;
            for (int y = box.top() + 1; y <= box.bottom(); ++y) {
                // Each row is one run of black that ends on the upright side.
                QVERIFY(f.at(sideX, y) == kBlack);
                int run = 0;
                // The run counts black pixels from the upright side toward the tip and stops at
                // the first pixel of another colour.
                for (int x = sideX; x >= box.left() && x <= box.right(); x += pointsLeft ? -1 : 1) {
                    if (f.at(x, y) != kBlack)
                        break;
                    ++run;
                }
                // Any black pixel in the row must lie inside that run, so a row with a gap or a
                // stray pixel fails.
                for (int x = box.left(); x <= box.right(); ++x)
                    if (f.at(x, y) == kBlack)
                        QVERIFY(pointsLeft ? x > sideX - run : x < sideX + run);
                widest = qMax(widest, run);
            }
            // At least one row must be black across the whole box width.
            QCOMPARE(widest, box.width()); // the middle row reaches the tip
            // The tip is checked at half the cell height, the middle of the title row.
            QCOMPARE(f.at(tipX, h / 2), kBlack);
            // Nothing black outside the box in the arrow's cell.
            const int cellLeft = pointsLeft ? 0 : 6 * w;
            for (int y = 2; y < h - 1; ++y)
                for (int x = cellLeft + 2; x < cellLeft + w - 1; ++x)
                    if (!box.contains(x, y))
                        QVERIFY(f.at(x, y) != kBlack);
        };
        checkArrow(f.combo.leftArrowBox(), true);
        checkArrow(f.combo.rightArrowBox(), false);

        // Pressing an arrow turns its black white; leaving the cell turns it back.
        f.picture->show();
        // The surface is copied before the press so that the repaint after leaving the cell can be
        // compared exactly.
        const QImage normal = f.picture->surface().copy();
        const QPointF arrow = f.cellCentre(0, 0);
        // Button code 1 is the one that presses; see propertyRules, where code 2 does not.
        f.combo.MouseDown(1, 0, arrow.x(), arrow.y());
        const QRect box = f.combo.leftArrowBox();
        // In the pressed box, no black pixel may remain, and each formerly black pixel must now be
        // white.
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                QVERIFY(f.at(x, y) != kBlack);
                if (normal.pixel(x, y) == kBlack)
                    QCOMPARE(f.at(x, y), kWhite);
            }
        const QPointF away = f.cellCentre(3, 3);
        f.combo.MouseMove(1, 0, away.x(), away.y());
        // Moving the pointer to another cell must restore every pixel, not just the arrow's.
        QCOMPARE(f.picture->surface(), normal);
    }

    // Setters must keep their values within the rules: a rejected value leaves the old one in
    // place.
    void propertyRules()
    {
        FakeClock clock;
        clsComboCal combo(&clock);
        QCOMPARE(combo.CurrentDate(), QDate());
        QCOMPARE(combo.DateStyle(), 0);
        // A style of 2 is accepted; the values 3 and -1 that follow are ignored.
        combo.setDateStyle(2);
        combo.setDateStyle(3);
        QCOMPARE(combo.DateStyle(), 2);
        combo.setDateStyle(-1);
        QCOMPARE(combo.DateStyle(), 2);

        // The button shows the released picture whichever of the two is given last.
        ImageBox button, up, down;
        QPixmap released(20, 20), pressed(20, 20);
        released.fill(Qt::green);
        pressed.fill(Qt::red);
        up.setPicture(released);
        down.setPicture(pressed);
        combo.setButtonControl(&button);
        // The button control alone gives the button no picture; one appears only once the released
        // picture is set.
        QVERIFY(button.picture().isNull());
        combo.setButtonUpPicture(&up);
        QCOMPARE(button.picture().toImage(), released.toImage());
        combo.setButtonDownPicture(&down);
        // A press with button code 2 leaves the released picture showing.
        combo.ButtonMouseDown(2, 0, 1, 1);
        QCOMPARE(button.picture().toImage(), released.toImage());
        combo.ButtonMouseDown(1, 0, 1, 1);
        QCOMPARE(button.picture().toImage(), pressed.toImage());
        combo.ButtonMouseUp(1, 0, 1, 1);
        QCOMPARE(button.picture().toImage(), released.toImage());
    }

    // An image click needs both its press and its release over the image.
    void imageClickNeedsItsPress()
    {
        // The release of a press taken by the open calendar may land on the image.
        ImageBox image;
        image.resize(20, 20);
        image.show();
        int clicks = 0;
        connect(&image, &ImageBox::clicked, [&] { ++clicks; });
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), image.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        // A release sent with no press before it must not count as a click.
        QApplication::sendEvent(&image, &release);
        QCOMPARE(clicks, 0);
        QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(clicks, 1);
        QTest::mousePress(&image, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(&image, Qt::LeftButton, {}, QPoint(30, 5)); // released off the image
        QCOMPARE(clicks, 1);
    }

    // ButtonClick toggles the calendar: the first call opens it and takes the mouse grab, the
    // second closes it.
    void buttonClickOpensUnderTheTextBox()
    {
        CalendarFixture f;
        f.text->setText("15/03/1997");
        f.combo.ButtonClick();
        QVERIFY(f.picture->isVisible());
        QCOMPARE(QWidget::mouseGrabber(), f.picture);
        // 60 twips right of the text box's left edge, hanging from its lower edge.
        QCOMPARE(f.picture->pos(), QPoint(f.text->x() + 4, f.text->y() + f.text->height()));
        QCOMPARE(f.combo.displayMonth(), 3);
        QCOMPARE(f.combo.displayYear(), 1997);
        QCOMPARE(f.combo.CurrentDate(), QDate(1997, 3, 15));
        f.combo.ButtonClick();
        QVERIFY(!f.picture->isVisible());
    }

    // Steps separated by ";": "open", "text:<text>", or an action on a point:
    // D/M/U (press, move, release) with the button code, then the point: "dN" the cell of
    // day N of the month shown, "rRcC" the centre of a cell (outside the grid too),
    // "edge rR" X exactly on the right edge in row R, "out" above and left of the picture.
    void pointerSequences_data()
    {
        // text is typed before the steps run. shown is compared as the first of the displayed
        // month, current against CurrentDate, textAfter against the text box, and open against the
        // picture's visibility.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QDate>("shown"); // month and year shown
        QTest::addColumn<QDate>("current");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<bool>("open");

        QTest::newRow("typed date, pick a day")
            << "15/03/1997"
            << "open; D1 d20; U1 d20" << QDate(1997, 3, 1) << QDate(1997, 3, 20) << "20/03/1997" << false;
        // With nothing typed, the clock's month is shown and the text box is left untouched.
        QTest::newRow("no date: present month, the 1st marked")
            << ""
            << "open" << QDate(1997, 6, 1) << QDate(1997, 6, 1) << "" << true;
        // The picked 31st is kept while "abc" cannot be read. Reopening on June (30 days) runs
        // that 31st on one day, to 1 July, though June stays shown.
        QTest::newRow("earlier 31st runs into the next month")
            << "31/05/1997"
            << "open; D1 d31; U1 d31; text:abc; open" << QDate(1997, 6, 1) << QDate(1997, 7, 1) << "abc" << true;
        // An arrow keeps the day (10) while crossing into the previous year. It neither writes the
        // text nor closes the calendar.
        QTest::newRow("left arrow across the year")
            << "10/01/1997"
            << "open; D1 r0c0; U1 r0c0" << QDate(1996, 12, 1) << QDate(1996, 12, 10) << "10/01/1997" << true;
        QTest::newRow("right arrow across the year")
            << "10/12/1997"
            << "open; D1 r0c6; U1 r0c6" << QDate(1998, 1, 1) << QDate(1998, 1, 10) << "10/12/1997" << true;
        // The arrow under the release is the one that acts, here moving forward to February.
        QTest::newRow("left arrow released on the right one")
            << "10/01/1997"
            << "open; D1 r0c0; M1 r1c3; U1 r0c6" << QDate(1997, 2, 1) << QDate(1997, 2, 10) << "10/01/1997" << true;
        // An arrow press released on a day picks nothing and leaves the month as it was.
        QTest::newRow("arrow released in the grid")
            << "10/01/1997"
            << "open; D1 r0c0; M1 d15; U1 d15" << QDate(1997, 1, 1) << QDate(1997, 1, 10) << "10/01/1997" << true;
        // r7c6 is index 41 in March 1997, past the 31st at index 36, so it holds no day.
        QTest::newRow("day dragged to a blank cell writes the 1st")
            << "15/03/1997"
            << "open; D1 d20; M1 r7c6; U1 r7c6" << QDate(1997, 3, 1) << QDate(1997, 3, 1) << "01/03/1997" << false;
        // The last day the drag passed over (the 22nd) is written, not the day pressed.
        QTest::newRow("day released in the title row writes the last followed")
            << "15/03/1997"
            << "open; D1 d20; M1 d22; M1 r0c3; U1 r0c3" << QDate(1997, 3, 1) << QDate(1997, 3, 22) << "22/03/1997"
            << false;
        // Row -1 lies above the picture.
        QTest::newRow("release just above the picture counts as the title row")
            << "15/03/1997"
            << "open; D1 d20; M1 d22; U1 r-1c3" << QDate(1997, 3, 1) << QDate(1997, 3, 22) << "22/03/1997" << false;
        QTest::newRow("blank cell pressed and released")
            << "15/03/1997"
            << "open; D1 r2c0; U1 r2c0" << QDate(1997, 3, 1) << QDate(1997, 3, 1) << "15/03/1997" << true;
        // A drag starting on the weekday row marks the day it ends on but neither writes it nor
        // closes.
        QTest::newRow("weekday row pressed, dragged onto a day")
            << "15/03/1997"
            << "open; D1 r1c2; M1 d12; U1 d12" << QDate(1997, 3, 1) << QDate(1997, 3, 12) << "15/03/1997" << true;
        QTest::newRow("right press inside does nothing")
            << "15/03/1997"
            << "open; D2 d20; U2 d20" << QDate(1997, 3, 1) << QDate(1997, 3, 15) << "15/03/1997" << true;
        QTest::newRow("right press outside closes")
            << "15/03/1997"
            << "open; D2 out" << QDate(1997, 3, 1) << QDate(1997, 3, 15) << "15/03/1997" << false;
        // X equal to the scale width counts as column 7, which continues the index. Row 3 gives
        // index 7 + 7 = 14, and with the 1st at index 6 that is day 9.
        QTest::newRow("press on the right edge falls in column 7")
            << "15/03/1997"
            << "open; D1 edge r3; U1 edge r3" << QDate(1997, 3, 1) << QDate(1997, 3, 9) << "09/03/1997" << false;
        // Column 14 in row 2 is index 14 too, again the 9th.
        QTest::newRow("release far right maps onto a day")
            << "15/03/1997"
            << "open; D1 d20; U1 r2c14" << QDate(1997, 3, 1) << QDate(1997, 3, 9) << "09/03/1997" << false;
        // Moving back into the pressed blank cell keeps the 5th marked.
        QTest::newRow("moves in the pressed cell change nothing")
            << "15/03/1997"
            << "open; D1 r2c0; M1 d5; M1 r2c0; U1 r2c0" << QDate(1997, 3, 1) << QDate(1997, 3, 5) << "15/03/1997"
            << true;
    }
    // Each step drives one call on the combo, and only the final state is compared.
    void pointerSequences()
    {
        QFETCH(QString, text);
        QFETCH(QString, steps);
        QFETCH(QDate, shown);
        QFETCH(QDate, current);
        QFETCH(QString, textAfter);
        QFETCH(bool, open);

        CalendarFixture f;
        // The clock is pinned to 10 June 1997, so the "present month" rows show June.
        f.clock.current = QDateTime(QDate(1997, 6, 10), QTime(9, 0));
        f.text->setText(text);
        for (QString step : steps.split(';')) {
            step = step.trimmed();
            if (step == "open") {
                f.combo.ButtonClick();
                QVERIFY(f.picture->isVisible());
                continue;
            }
            if (step.startsWith("text:")) {
                f.text->setText(step.mid(5));
                continue;
            }
            // Point steps are read by position: the action letter, a one-digit button code, a
            // space, then the point from index 3 on.
            const QChar action = step.at(0);
            const qint16 button = qint16(step.mid(1, 1).toInt());
            const QString where = step.mid(3);
            QPointF at;
            // The pattern allows negative numbers, so a row outside the grid, such as r-1, can be
            // named.
            static const QRegularExpression cell("^r(-?\\d+)c(-?\\d+)$");
            // X is exactly the scale width: the picture's right edge, not a cell centre.
            if (where.startsWith("edge r"))
                at = QPointF(f.picture->scaleWidth(), f.cellCentre(where.mid(6).toInt(), 0).y());
            else if (where == "out")
                at = QPointF(-5, -5);
            else if (where.startsWith('d')) {
                // cellOfDay returns the column as x and the row as y, so they are swapped for
                // cellCentre(row, col).
                const QPoint c = f.cellOfDay(where.mid(1).toInt());
                at = f.cellCentre(c.y(), c.x());
            } else if (const auto m = cell.match(where); m.hasMatch())
                at = f.cellCentre(m.captured(1).toInt(), m.captured(2).toInt());
            else
                QFAIL(qPrintable("unknown point " + where));
            // Any action letter other than D or M is sent as a release.
            if (action == 'D')
                f.combo.MouseDown(button, 0, at.x(), at.y());
            else if (action == 'M')
                f.combo.MouseMove(button, 0, at.x(), at.y());
            else
                f.combo.MouseUp(button, 0, at.x(), at.y());
        }
        QCOMPARE(QDate(f.combo.displayYear(), f.combo.displayMonth(), 1), shown);
        QCOMPARE(f.combo.CurrentDate(), current);
        QCOMPARE(f.text->text(), textAfter);
        QCOMPARE(f.picture->isVisible(), open);
        // A closed calendar must also have given up the mouse grab taken when it opened.
        if (!open)
            QVERIFY(QWidget::mouseGrabber() != f.picture);
    }
};

QTEST_MAIN(TestComboCal)
#include "tst_combocal.moc"
