#include "Controls.h"

#include "ui/Controls.h"
#include "ui/HintLine.h"
#include "ui/ImageBox.h"
#include "ui/Twips.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QtMath>

class TestControlKit : public QObject
{
    Q_OBJECT

private slots:
    void twipsFollowTheScale()
    {
        Twips::setPerPixel(15);
        QCOMPARE(Twips::rect(5868, 5328, 252, 252), QRect(391, 355, 17, 17));
        Twips::setPerPixel(12); // 120 dpi
        QCOMPARE(Twips::toPixels(252), 21);
        Twips::setPerPixel(15);
    }

    // The small face's size found by scaling one open face is the one measured size by size, for
    // each stand-in face, both weights and the small sizes at 100 % to 200 % by quarters.
    void smallFaceFitsItsCell_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        for (const char* family : {"DejaVu Sans Condensed", "Liberation Sans Narrow", "DejaVu Sans"})
            for (bool bold : {false, true})
                QTest::addRow("%s%s", family, bold ? ", bold" : "") << QString(family) << bold;
    }
    void smallFaceFitsItsCell()
    {
        QFETCH(QString, family);
        QFETCH(bool, bold);
        QFont font(family);
        font.setBold(bold);
        font.setHintingPreference(QFont::PreferVerticalHinting);
        for (double points : {6.0, 6.6})
            for (int dpi : {96, 120, 144, 168, 192}) {
                const double pixels = points * dpi / 72.0;
                const int cell = qRound(pixels) + 1;
                const int largest = qCeil(pixels);
                QCOMPARE(Fonts::fittedPixelSize(font, largest, cell), Fonts::measuredPixelSize(font, largest, cell));
            }
    }

    // An image control over a grey window: where its picture is opaque and covers it, the picture
    // is all there is to see (the window's background is left out beneath it); where the picture
    // is transparent or does not reach, the grey shows.
    void imageBoxOverItsWindow_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<bool>("stretch");
        QTest::addColumn<QRect>("red"); // the rest is grey
        QImage red(40, 30, QImage::Format_RGB32);
        red.fill(Qt::red);
        QImage halfClear(40, 30, QImage::Format_ARGB32);
        halfClear.fill(Qt::transparent);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 20; ++x)
                halfClear.setPixel(x, y, qRgb(255, 0, 0));
        QTest::newRow("opaque, its own size") << red << false << QRect(0, 0, 40, 30);
        QTest::newRow("opaque, the control larger") << red.copy(0, 0, 20, 15) << false << QRect(0, 0, 20, 15);
        QTest::newRow("opaque, stretched") << red.copy(0, 0, 10, 10) << true << QRect(0, 0, 40, 30);
        QTest::newRow("half transparent") << halfClear << false << QRect(0, 0, 20, 30);
    }
    void imageBoxOverItsWindow()
    {
        QFETCH(QImage, picture);
        QFETCH(bool, stretch);
        QFETCH(QRect, red);
        QWidget window;
        window.resize(40, 30);
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        window.setPalette(pal);
        auto* box = new ImageBox(&window);
        box->setStretch(stretch);
        box->setPicture(QPixmap::fromImage(picture));
        box->resize(40, 30);
        window.show(); // what lies beneath a control is left out only among widgets shown
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage shown = window.grab().toImage();
        for (const QPoint at : {QPoint(5, 5), QPoint(30, 25), QPoint(30, 10), QPoint(10, 25)}) {
            const QColor want = red.contains(at) ? QColor(255, 0, 0) : QColor(0xC0, 0xC0, 0xC0);
            QCOMPARE(QColor(shown.pixel(at)), want);
        }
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
        hints.watch(&window, {{"Frame1", HintLine::Clear}, {"cmdUno", "Uno"}}, {"Label6"});

        auto move = [](QWidget* w) { moveOver(w, QPointF(1, 1)); };
        move(button);
        QCOMPARE(line->text(), QString("Uno"));
        move(quiet); // a control without a hint keeps the line
        QCOMPARE(line->text(), QString("Uno"));
        move(frame); // the frame's background clears it
        QCOMPARE(line->text(), QString());

        // a control added later is watched too, and its inner parts count as itself
        move(button);
        auto* late = new QPushButton("late", frame);
        late->setObjectName("cmdUno");
        auto* inner = new QWidget(late);
        line->clear();
        move(inner);
        QCOMPARE(line->text(), QString("Uno"));
    }
};

QTEST_MAIN(TestControlKit)
#include "tst_controlkit.moc"
