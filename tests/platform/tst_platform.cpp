/*
 * Tests platform helpers: half-to-even rounding and whole division, twip-to-pixel scaling, turning
 * pipe-separated file filters into Qt dialog filters, the hint line that follows the pointer, and
 * the help viewer's folder search order. Each data-driven check pairs a _data table of named rows
 * with a slot that fetches one row's values and compares the helper's result. The twips scale is
 * shared state, so its test puts the scale back to 15 when done.
 */
#include "ui/HintLine.h"
#include "platform/linux/LinuxDialogs.h"
#include "platform/linux/LinuxHelpViewer.h"
#include "ui/Twips.h"
#include "platform/WholeNumbers.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void wholeRound_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("expected");
        // The rows expect halves to go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5
        // gives -2.
        QTest::newRow("half to even down") << 2.5 << qint64(2);
        QTest::newRow("half to even up") << 3.5 << qint64(4);
        QTest::newRow("negative half") << -2.5 << qint64(-2);
        QTest::newRow("below half") << 7.49 << qint64(7);
    }
    void wholeRound()
    {
        QFETCH(double, value);
        QFETCH(qint64, expected);
        QCOMPARE(Whole::round(value), expected);
    }

    void wholeDivision_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("truncates") << 7.0 << 2.0 << qint64(3);
        QTest::newRow("toward zero") << -7.0 << 2.0 << qint64(-3);
        // Both operands are rounded half to even before dividing: 6.5 becomes 6 and 2.5 becomes 2,
        // so the result is 3. Dividing 6.5 by 2.5 first would give 2.6, which truncates to 2.
        QTest::newRow("operands rounded first") << 6.5 << 2.5 << qint64(3); // 6 \ 2
        QTest::newRow("negative centre") << -300.0 << 2.0 << qint64(-150);
    }
    void wholeDivision()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(qint64, expected);
        QCOMPARE(Whole::div(a, b), expected);
    }

    void twipsFollowTheScale()
    {
        Twips::setPerPixel(15);
        // At 15 twips per pixel, 5868 gives 391 (391.2) and 5328 gives 355 (355.2). The size 252
        // gives 17 (16.8), so sizes are rounded to the nearest pixel, not truncated.
        QCOMPARE(Twips::rect(5868, 5328, 252, 252), QRect(391, 355, 17, 17));
        Twips::setPerPixel(12); // 120 dpi
        QCOMPARE(Twips::toPixels(252), 21);
        // The scale is shared by the other tests, so it is set back to 15 here.
        Twips::setPerPixel(15);
    }

    void qtFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        // A description that already holds its pattern in parentheses is kept as it is. Otherwise
        // the pattern is appended; several patterns are joined by spaces, and pairs by ";;".
        QTest::newRow("pattern already in the description")
            << "Files di testo (*.txt)|*.txt" << "Files di testo (*.txt)";
        QTest::newRow("pattern appended") << "Suoni|*.wav" << "Suoni (*.wav)";
        QTest::newRow("several patterns and pairs")
            << "Immagini|*.bmp;*.ico|Tutti|*.*" << "Immagini (*.bmp *.ico);;Tutti (*.*)";
    }
    void qtFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(LinuxDialogs::toQtFilter(filter), expected);
    }

    void hintLineFollowsTheControlUnderThePointer()
    {
        QWidget window;
        auto* frame = new QGroupBox("Frame", &window);
        frame->setObjectName("Frame1");
        auto* button = new QPushButton("ok", frame);
        button->setObjectName("cmdUno");
        auto* quiet = new QLabel("quiet", frame);
        quiet->setObjectName("Label6");
        auto* line = new QLabel(&window);
        HintLine hints(line);
        // Frame1 maps to Clear and cmdUno to "Uno". Label6 goes in the third argument; the later
        // checks show that moving over it leaves the line as it was.
        hints.watch(&window, {{"Frame1", HintLine::Clear}, {"cmdUno", "Uno"}}, {"Label6"});

        // A synthetic move at local point (1, 1) is sent straight to the widget, so no real
        // pointer or visible window is needed.
        auto move = [](QWidget* w) {
            QMouseEvent e(QEvent::MouseMove, QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        };
        move(button);
        QCOMPARE(line->text(), QString("Uno"));
        move(quiet); // a control without a hint keeps the line
        QCOMPARE(line->text(), QString("Uno"));
        move(frame); // the frame's background clears it
        QCOMPARE(line->text(), QString());

        // a control added later is watched too, and its inner parts count as itself
        move(button);
        // This button is made after watch() and reuses the name cmdUno, to show that widgets added
        // later are picked up.
        auto* late = new QPushButton("late", frame);
        late->setObjectName("cmdUno");
        auto* inner = new QWidget(late);
        // The line is emptied first so that "Uno" can only come from the move over the inner
        // widget.
        line->clear();
        move(inner);
        QCOMPARE(line->text(), QString("Uno"));
    }

    void helpViewerLooksBesideTheProgramFirst()
    {
        // Folders are searched in the order given, and the first one starts empty.
        QTemporaryDir first, second;
        QFile a(first.filePath("Pravent1.html")), b(second.filePath("Pravent1.html"));
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.close();
        LinuxHelpViewer viewer({first.path(), second.path()});
        // A ".hlp" name is looked up as the ".html" file of the same base name, and the canonical
        // path is returned.
        QCOMPARE(viewer.locate("Pravent1.hlp"), QFileInfo(b.fileName()).canonicalFilePath());
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.close();
        // Once the first folder holds the file, it wins over the second.
        QCOMPARE(viewer.locate("Pravent1.hlp"), QFileInfo(a.fileName()).canonicalFilePath());
        QCOMPARE(viewer.locate("Altro.hlp"), QString());
    }
};

// QTEST_MAIN creates a full application object, which the widgets in these tests need.
QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
