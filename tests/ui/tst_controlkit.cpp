#include "Controls.h"

#include "ui/Controls.h"
#include "ui/HintLine.h"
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
