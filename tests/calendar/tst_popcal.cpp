/*
 * Drives the calendar window, and the date frame that launches it, through widgets found by object
 * name, and checks the results against a FakePlatform whose clock, message boxes and beeper record
 * each request and return preset answers. MainWindowStub builds a main window that holds the date
 * frame and a hint line, with the clock fixed and twips at 15 per pixel. The launcher tests go
 * through that window, while the others build frmPopcal on its own. Text written by timers is
 * awaited with QTRY and a long timeout rather than read at once.
 */
#include "calendar/CalendarDates.h"
#include "calendar/PosizionaCalendario.h"
#include "calendar/SystemDateFrame.h"
#include "calendar/clsComboCal.h"
#include "calendar/frmPopcal.h"
#include "ui/HintLine.h"
#include "ui/ImageBox.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"

#include "Controls.h"
#include "FakePlatform.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// A stand-in for the main window: the frame at its place and the hint line.
struct MainWindowStub
{
    // Members are built in declaration order: the window before the label that takes it as parent,
    // and the label before the hint line that wraps it. They are destroyed in reverse, so the
    // window, which owns the label and the frame, goes before fake, which outlives them.
    FakePlatform fake;
    QWidget window;
    QLabel* hintLabel = new QLabel(&window);
    HintLine hints{hintLabel};
    SystemDateFrame* frame;

    MainWindowStub()
    {
        // Set before the frame is built, so the frame's conversions agree with the tests' own
        // multiplications by 15.
        Twips::setPerPixel(15);
        fake.clock.current = QDateTime(QDate(1997, 12, 13), QTime(10, 0));
        frame = new SystemDateFrame(fake.context(), &hints, &window);
        window.setGeometry(100, 80, 400, 400); // 6000 x 6000 twips
        window.show();
    }
    QPushButton* launcher() const { return frame->findChild<QPushButton*>("cmdLanciaFormCal"); }
};

} // namespace

class TestPopcal : public QObject
{
    Q_OBJECT

private slots:
    void placement_data()
    {
        QTest::addColumn<QRect>("mainWindow");
        QTest::addColumn<QPoint>("expected");
        // All values are in twips. The second row spells out its expected point from the window's
        // corner, half its width and a fifth of its height: 5990 / 2 = 2995 and 7070 / 5 = 1414.
        QTest::newRow("6000 x 6000 at the origin") << QRect(0, 0, 6000, 6000) << QPoint(2900, 772);
        QTest::newRow("offset, halves rounded to even")
            << QRect(1500, 900, 5990, 7070) << QPoint(1500 + 2995 - 99, 900 + 1414 - 505);
    }
    void placement()
    {
        QFETCH(QRect, mainWindow);
        QFETCH(QPoint, expected);
        QCOMPARE(PosizionaCalendario(mainWindow), expected);
    }

    void frameShowsTheDateOnItsTick()
    {
        MainWindowStub main;
        auto* timer = main.frame->findChild<QTimer*>("tmrDataSistema");
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 600);
        auto* panel = main.frame->findChild<QLabel*>("sspDataSistema");
        QVERIFY(panel);
        // The panel fills only on a tick, so QTRY polls until it matches, for up to 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(panel->text(), QString("13/12/1997"), 30000);
        // Advancing the clock a day must show on a later tick, with nothing restarted.
        main.fake.clock.current = main.fake.clock.current.addDays(1);
        QTRY_COMPARE_WITH_TIMEOUT(panel->text(), QString("14/12/1997"), 30000);
    }

    void launcherPlacesRestoresAndReopens()
    {
        MainWindowStub main;
        QTest::mouseClick(main.launcher(), Qt::LeftButton);
        frmPopcal* popcal = main.frame->dateWindow();
        QVERIFY(popcal && popcal->isVisible());
        QVERIFY(popcal->windowFlags() & Qt::WindowStaysOnTopHint);
        // Placed from the main window's outer frame, title bar and border included.
        const auto expectedPlace = [&] {
            const QRect outer = main.window.frameGeometry();
            const QPoint at = PosizionaCalendario(
                QRect(outer.x() * 15, outer.y() * 15, outer.width() * 15, outer.height() * 15));
            return QPoint(Twips::toPixels(at.x()), Twips::toPixels(at.y()));
        };
        const QPoint expected = expectedPlace();
        QCOMPARE(popcal->pos(), expected);

        // Minimised: the click only restores it where it was.
        popcal->showMinimized();
        main.window.move(200, 200);
        QTest::mouseClick(main.launcher(), Qt::LeftButton);
        QVERIFY(!popcal->isMinimized());
        QCOMPARE(popcal->pos(), expected);
        // Open: the click moves it back beside the main window.
        QTest::mouseClick(main.launcher(), Qt::LeftButton);
        // Confirms the move changed the place, so the next comparison cannot pass without
        // repositioning.
        QVERIFY(expectedPlace() != expected);
        QCOMPARE(popcal->pos(), expectedPlace());

        // Closing unloads it; the next click loads a fresh one.
        auto* text = popcal->findChild<QLineEdit*>("txtDateShort");
        // Typed before closing; the empty box found below shows the window was rebuilt rather than
        // shown again.
        text->setText("15/03/1997");
        QTest::mouseClick(popcal->findChild<QPushButton*>("cmdChiudiSez"), Qt::LeftButton);
        // The frame's pointer may clear only after events run, so it is polled.
        QTRY_VERIFY(!main.frame->dateWindow());
        QTest::mouseClick(main.launcher(), Qt::LeftButton);
        QVERIFY(main.frame->dateWindow());
        QCOMPARE(main.frame->dateWindow()->findChild<QLineEdit*>("txtDateShort")->text(), QString());
        QCOMPARE(main.frame->dateWindow()->findChild<QLabel*>("labDate")->text(), QString("Data"));
        QVERIFY(main.frame->dateWindow()->comboCal().CurrentDate().isNull());
    }

    void windowAtLoad()
    {
        FakePlatform fake;
        fake.clock.current = QDateTime(QDate(1997, 12, 13), QTime(10, 0));
        frmPopcal popcal(fake.context(), nullptr);
        QCOMPARE(popcal.windowTitle(), QString("Calendario - Pravento"));
        QVERIFY(popcal.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(popcal.windowFlags() & Qt::WindowMaximizeButtonHint));
        // 2952 by 3732 twips; a minimum equal to the maximum fixes the size.
        QCOMPARE(popcal.size(), QSize(Twips::toPixels(2952), Twips::toPixels(3732)));
        QCOMPARE(popcal.minimumSize(), popcal.maximumSize());
        popcal.show();
        for (const char* name : {"picCalendarShort", "picCalendarMedium", "picCalendarLong", "picUp", "picDown"})
            QVERIFY2(!popcal.findChild<QWidget*>(name)->isVisible(), name);
        auto* button = popcal.findChild<ImageBox*>("picDateShort");
        // Both images pass through the same QPixmap conversion, so a format difference does not
        // upset the comparison.
        QCOMPARE(button->picture().toImage(), QPixmap::fromImage(frmPopcal::releasedButtonPicture()).toImage());
        auto* panel = popcal.findChild<QLabel*>("sspDataSistemaCal");
        // The panel stays empty until the first 500 ms tick, and then gains a prefix before the
        // date.
        QCOMPARE(panel->text(), QString());
        QCOMPARE(popcal.findChild<QTimer*>("tmrCalend")->interval(), 500);
        QTRY_COMPARE_WITH_TIMEOUT(panel->text(), QString("Data Sistema: 13/12/1997"), 30000);
    }

    void buttonPictures_data()
    {
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QColor>("colour");
        const QColor face(0xBD, 0xBD, 0xBD), light(0xDE, 0xDE, 0xDE), dark(0x7B, 0x7B, 0x7B);
        // The released picture is lit from the top left: white on its outer top-left edge and
        // black along the bottom and right. It has a light inner ring on the left, a dark one on
        // the right, and row 0 left as face.
        QTest::newRow("up: row 0 face") << false << QPoint(7, 0) << face;
        QTest::newRow("up: top-left white") << false << QPoint(1, 1) << QColor(Qt::white);
        QTest::newRow("up: top-right corner darker") << false << QPoint(19, 1) << QColor(Qt::black);
        QTest::newRow("up: bottom-left corner darker") << false << QPoint(1, 19) << QColor(Qt::black);
        QTest::newRow("up: bottom edge black") << false << QPoint(10, 19) << QColor(Qt::black);
        QTest::newRow("up: inner ring light") << false << QPoint(2, 10) << light;
        QTest::newRow("up: inner corner dark") << false << QPoint(18, 2) << dark;
        QTest::newRow("up: inner right dark") << false << QPoint(18, 10) << dark;
        QTest::newRow("up: inside face") << false << QPoint(3, 3) << face;
        // The pressed picture reverses this and moves one pixel up and left: black from pixel 0 at
        // the top left, white along row 18, and row 19 left as face.
        QTest::newRow("down: top-left black") << true << QPoint(0, 0) << QColor(Qt::black);
        QTest::newRow("down: top-right corner darker") << true << QPoint(18, 0) << QColor(Qt::black);
        QTest::newRow("down: bottom white") << true << QPoint(10, 18) << QColor(Qt::white);
        QTest::newRow("down: row 19 face") << true << QPoint(10, 19) << face;
        QTest::newRow("down: inner ring dark") << true << QPoint(1, 10) << dark;
        QTest::newRow("down: inner corner dark") << true << QPoint(1, 17) << dark;
        QTest::newRow("down: inner bottom light") << true << QPoint(10, 17) << light;
        QTest::newRow("down: inside face") << true << QPoint(16, 16) << face;
    }
    void buttonPictures()
    {
        QFETCH(bool, pressed);
        QFETCH(QPoint, pixel);
        QFETCH(QColor, colour);
        const QImage image = pressed ? frmPopcal::pressedButtonPicture() : frmPopcal::releasedButtonPicture();
        QCOMPARE(image.size(), QSize(20, 20));
        QCOMPARE(image.pixel(pixel), colour.rgb());
    }

    void keyFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key"); // an extra key after the text, 0 for none
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("beeps");
        // Digits, slash and hyphen pass, while a letter, a dot or a blank is refused with one beep
        // each.
        QTest::newRow("digits and separators") << "15/03-1997" << 0 << "15/03-1997" << 0;
        QTest::newRow("a letter") << "1a" << 0 << "1" << 1;
        QTest::newRow("a dot and a blank") << "1. 2" << 0 << "12" << 2;
        QTest::newRow("backspace is refused") << "12" << int(Qt::Key_Backspace) << "12" << 1;
        // The eleventh character is dropped without a beep, so the box holds at most ten.
        QTest::newRow("the eleventh character") << "15/03/19970" << 0 << "15/03/1997" << 0;
        QTest::newRow("delete types nothing") << "12" << int(Qt::Key_Home) << "12" << 0;
    }
    void keyFilter()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, expected);
        QFETCH(int, beeps);
        FakePlatform fake;
        frmPopcal popcal(fake.context(), nullptr);
        popcal.show();
        auto* text = popcal.findChild<QLineEdit*>("txtDateShort");
        // One key event per character, so each refused character costs its own beep.
        QTest::keyClicks(text, typed);
        if (key)
            QTest::keyClick(text, Qt::Key(key));
        if (key == Qt::Key_Home) // then Delete removes the first character and is not filtered
            QTest::keyClick(text, Qt::Key_Delete);
        // In the Home row, Delete removes the leading 1 of "12", leaving "2", which is expected
        // without its first character; neither key beeps.
        QCOMPARE(text->text(), key == Qt::Key_Home ? expected.mid(1) : expected);
        QCOMPARE(fake.beeper.count, beeps);
    }

    void cambia_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("systemAccepts");
        QTest::addColumn<QDate>("requested");
        QTest::addColumn<QString>("secondBox"); // empty: only the question
        QTest::addColumn<QString>("textAfter");
        QTest::newRow("No changes nothing") << "15/03/1997" << MsgAnswer::No << true << QDate() << ""
                                            << "15/03/1997";
        QTest::newRow("Yes sets the date") << "15/03/1997" << MsgAnswer::Yes << true << QDate(1997, 3, 15) << ""
                                           << "15/03/1997";
        QTest::newRow("empty text") << "" << MsgAnswer::Yes << true << QDate() << "Formato non valido, Riprovare !"
                                    << "";
        QTest::newRow("no such day") << "31/02/1997" << MsgAnswer::Yes << true << QDate()
                                     << "Formato non valido, Riprovare !"
                                     << "";
        QTest::newRow("refused by the system") << "15/03/1997" << MsgAnswer::Yes << false << QDate(1997, 3, 15)
                                               << "La data di sistema non è stata cambiata.\nPermesso negato."
                                               << "";
    }
    void cambia()
    {
        QFETCH(QString, text);
        QFETCH(int, answer);
        QFETCH(bool, systemAccepts);
        QFETCH(QDate, requested);
        QFETCH(QString, secondBox);
        QFETCH(QString, textAfter);

        FakePlatform fake;
        // The clock answers whether the system accepted the date and, if not, gives a reason,
        // which the error box shows after its own line.
        fake.clock.nextResult = {systemAccepts, systemAccepts ? QString() : QString("Permesso negato.")};
        fake.dialogs.answers = {answer};
        frmPopcal popcal(fake.context(), nullptr);
        popcal.show();
        // Focus moves only within the active window, so activating it lets the failure rows check
        // that the box gets focus back.
        QApplication::setActiveWindow(&popcal);
        auto* box = popcal.findChild<QLineEdit*>("txtDateShort");
        box->setText(text);
        QTest::mouseClick(popcal.findChild<QPushButton*>("cmdCambiaData"), Qt::LeftButton);

        // Every row asks the question first, even for text that will fail, so the text is checked
        // only after Yes.
        QVERIFY(fake.dialogs.boxes.size() >= 1);
        QCOMPARE(fake.dialogs.boxes[0].text, QString("Si vuole veramente cambiare la Data di sistema ?"));
        QCOMPARE(fake.dialogs.boxes[0].style, 36);
        QCOMPARE(fake.dialogs.boxes[0].title, QString("Pravento 1.0"));
        // A second box appears only when the change fails: a format error for empty text or an
        // impossible day such as 31/02, or the system's refusal.
        QCOMPARE(fake.dialogs.boxes.size(), secondBox.isEmpty() ? 1 : 2);
        if (!secondBox.isEmpty()) {
            QCOMPARE(fake.dialogs.boxes[1].text, secondBox);
            QCOMPARE(fake.dialogs.boxes[1].style, 16);
            QCOMPARE(fake.dialogs.boxes[1].title, QString("Pravento 1.0"));
            QCOMPARE(fake.beeper.count, 2);
            QCOMPARE(QApplication::focusWidget(), box);
        } else {
            QCOMPARE(fake.beeper.count, 1);
        }
        // A refused change still records its date, while No and unreadable text ask for none;
        // after any error the box is emptied.
        QCOMPARE(fake.clock.dateRequests, requested.isValid() ? QList<QDate>{requested} : QList<QDate>{});
        QCOMPARE(box->text(), textAfter);
    }

    void pickingADayWritesBothForms()
    {
        FakePlatform fake;
        fake.clock.current = QDateTime(QDate(1997, 12, 13), QTime(10, 0));
        frmPopcal popcal(fake.context(), nullptr);
        popcal.show();
        auto* calendar = popcal.findChild<PictureBox*>("picCalendarShort");
        auto* button = popcal.findChild<ImageBox*>("picDateShort");
        auto* text = popcal.findChild<QLineEdit*>("txtDateShort");
        auto* label = popcal.findChild<QLabel*>("labDate");
        QCOMPARE(label->text(), QString("Data"));

        // The button looks pressed while held, and a click opens the calendar over the text box.
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(button->picture().toImage(), QPixmap::fromImage(frmPopcal::pressedButtonPicture()).toImage());
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(calendar->isVisible());
        // At (312, 756) twips, within the rounding of each control to whole pixels.
        QVERIFY((calendar->pos() - QPoint(Twips::toPixels(312), Twips::toPixels(756))).manhattanLength() <= 1);
        const clsComboCal& combo = popcal.comboCal();
        QCOMPARE(combo.displayMonth(), 12);

        const int w = combo.cellWidth(), h = combo.cellHeight(), border = calendar->borderWidth();
        const auto cellPoint = [&](int row, int col) {
            return QPoint(col * w + w / 2 + border, row * h + h / 2 + border);
        };
        // Paging back shows the marked day of November in words, and writes nothing.
        QTest::mousePress(calendar, Qt::LeftButton, {}, cellPoint(0, 0));
        QTest::mouseRelease(calendar, Qt::LeftButton, {}, cellPoint(0, 0));
        QCOMPARE(combo.displayMonth(), 11);
        QCOMPARE(label->text(), QString("sabato 01 novembre 1997"));
        QCOMPARE(text->text(), QString());
        // 20 November 1997 is a Thursday in the fourth row of days.
        QTest::mousePress(calendar, Qt::LeftButton, {}, cellPoint(5, 4));
        QTest::mouseRelease(calendar, Qt::LeftButton, {}, cellPoint(5, 4));
        QCOMPARE(text->text(), QString("20/11/1997"));
        QCOMPARE(label->text(), QString("giovedì 20 novembre 1997"));
        QVERIFY(!calendar->isVisible());
        // "..." at the bottom opens it again, on the written date.
        QTest::mouseClick(popcal.findChild<QPushButton*>("cmdChiudiCal"), Qt::LeftButton);
        QVERIFY(calendar->isVisible());
        QCOMPARE(combo.CurrentDate(), QDate(1997, 11, 20));

        // A press outside the open calendar closes it and gives up the pointer.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(-3, -3), calendar->mapToGlobal(QPointF(-3, -3)),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(calendar, &press);
        QVERIFY(!calendar->isVisible());
        QVERIFY(QWidget::mouseGrabber() != calendar);
    }

    void hintsGoToTheMainWindow()
    {
        FakePlatform fake;
        QLabel mainHint;
        HintLine hints(&mainHint);
        frmPopcal popcal(fake.context(), &hints);
        popcal.show();
        // Rows run in order, and each hint is read after the pointer reaches its widget, so a
        // widget with no hint leaves the previous row's text. Trailing blanks are part of the
        // expected hints.
        const QList<QPair<const char*, QString>> rows = {
            {"cmdCambiaData", "Applica la nuova data"},
            {"cmdChiudiSez", "Chiude la sezione calendario"},
            {"picDateShort", "Apre o chiude il calendario "},
            {"txtDateShort", "Apre o chiude il calendario "}, // no hint: the line keeps its text
            {"Frame1", ""},
            {"cmdChiudiCal", "Apre o chiude il calendario "},
            {"frmPopcal", ""},
        };
        for (const auto& [name, hint] : rows) {
            // findChild searches only children, so the window itself is taken directly.
            QWidget* w = QString(name) == "frmPopcal" ? &popcal : popcal.findChild<QWidget*>(name);
            QVERIFY2(w, name);
            moveOver(w, QPointF(1, 1));
            QCOMPARE(mainHint.text(), hint);
        }
    }
};

QTEST_MAIN(TestPopcal)
#include "tst_popcal.moc"
