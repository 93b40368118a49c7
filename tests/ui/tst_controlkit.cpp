#include "Controls.h"

#include "ui/HintLine.h"
#include "ui/Twips.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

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
