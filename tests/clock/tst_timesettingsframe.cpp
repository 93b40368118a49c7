/*
 * Drives the TimeSettingsFrame widget with real mouse and key events: its new-time and alarm rows
 * of fields and spinners, the button that sets the system clock, the clock label and the picture.
 * init() builds a new FakePlatform and a shown, active window holding the frame before each test,
 * and cleanup() deletes the window, so each test starts from a fresh frame. Widgets are found by
 * object name through control(). The frame's TimeEntry, reached by entry(), is read to check that
 * the model follows what the widgets show. Beeps, message boxes and clock requests land in the
 * fake, where the tests count and inspect them.
 */
#include "Controls.h"
#include "FakePlatform.h"

#include "clock/TimeEntry.h"
#include "clock/TimeSettingsFrame.h"
#include "clock/TimeSpinner.h"
#include "platform/Texts.h"
#include "ui/ClassicStyle.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {
// The question asked before the clock is set, and the title that each box in cambia() must carry.
const QString Question = QStringLiteral("Si vuole veramente cambiare l'ora di sistema ?");
const QString Title = QStringLiteral("Pravento 1.0");
} // namespace

class TestTimeSettingsFrame : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakePlatform> m_fake;
    QWidget* m_window = nullptr;
    TimeSettingsFrame* m_frame = nullptr;

    // Looks a widget up by object name through the free control() helper, with the frame as the
    // root.
    template <typename T = QWidget> T* control(const QString& name) { return ::control<T>(m_frame, name); }
    QLineEdit* field(const QString& name) { return control<QLineEdit>(name); }
    // The alarm row's three texts, as the fields hold them.
    QString alarmTexts()
    {
        return QStringList{field("txtImpostallarme(0)")->text(), field("txtImpostallarme(1)")->text(),
                           field("txtImpostallarme(2)")->text()}
            .join(':');
    }
    QToolButton* arrow(const QString& spinner, const char* which)
    {
        // findChild() matches the object name, so the spinner's arrow buttons must be named "up"
        // and "down"; it gives a null pointer when there is no such child.
        return control<TimeSpinner>(spinner)->findChild<QToolButton*>(which);
    }

private slots:
    // Qt runs init() before every test function. The twips scale is set before the frame is built,
    // and the wait for an active window lets clicks move the focus as they would for a user.
    void init()
    {
        m_fake = std::make_unique<FakePlatform>();
        Twips::setPerPixel(15);
        m_window = new QWidget;
        m_window->resize(400, 300);
        m_frame = new TimeSettingsFrame(m_fake->context(), m_window);
        m_window->show();
        QApplication::setActiveWindow(m_window);
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }
    // m_frame is not deleted on its own; m_fake lives until the next init() replaces it.
    void cleanup() { delete m_window; }

    // Checks the fixed look: six frameless, right-aligned two-character fields in light grey that
    // take the focus only by click, the spinners, the labels' colours, the button face and the
    // picture.
    void looks()
    {
        const QColor lightGrey(0xE0, 0xE0, 0xE0);
        for (const char* name : {"txtImpostaora(0)", "txtImpostaora(1)", "txtImpostaora(2)", "txtImpostallarme(0)",
                                 "txtImpostallarme(1)", "txtImpostallarme(2)"}) {
            QLineEdit* f = field(name);
            QVERIFY(!f->hasFrame());
            QCOMPARE(f->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
            QCOMPARE(f->maxLength(), 2);
            QCOMPARE(f->focusPolicy(), Qt::ClickFocus);
            QCOMPARE(f->palette().color(QPalette::Base), lightGrey);
        }
        for (const char* name : {"vscImpostaora", "vscImpostallarme"}) {
            auto* s = control<TimeSpinner>(name);
            // Neither the spinners nor their buttons take the focus, so clicking an arrow leaves
            // the focus in the field being stepped.
            QCOMPARE(s->focusPolicy(), Qt::NoFocus);
            QCOMPARE(arrow(name, "up")->focusPolicy(), Qt::NoFocus);
            QCOMPARE(arrow(name, "down")->focusPolicy(), Qt::NoFocus);
            // -1..60 is the range a spinner has while no field of its row is active.
            QCOMPARE(s->top(), 60);
            QCOMPARE(s->bottom(), -1);
        }
        QCOMPARE(control<QLabel>("Label3")->palette().color(QPalette::Window), lightGrey);
        QCOMPARE(control<QLabel>("Label2")->palette().color(QPalette::WindowText), QColor(0xC0, 0, 0));
        QVERIFY(control<QLabel>("Label2")->font().bold());
        QCOMPARE(control<QPushButton>("cmdCambiaOra")->palette().color(QPalette::Button), QColor(0xC0, 0xC0, 0xC0));
        const QPixmap icon = control<QLabel>("imgOrologio")->pixmap();
        QCOMPARE(icon.size(), control("imgOrologio")->size());
        const QImage drawn = icon.toImage();
        // Counts pixels with any alpha; a blank pixmap would count none.
        int opaque = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                opaque += drawn.pixelColor(x, y).alpha() > 0;
        QVERIFY(opaque > 0); // the program's picture, not an empty label
    }

    // Clicking the spinner leaves the focus in the field it steps; the field gets its leading
    // zero when another field takes the focus.
    void spinnerStepsTheClickedField()
    {
        QLineEdit* minutes = field("txtImpostaora(1)");
        QTest::mouseClick(minutes, Qt::LeftButton);
        // activeField() is the field number plus one: field 1 of the new-time row gives 2.
        QCOMPARE(m_frame->entry()->activeField(), 2);
        for (int n = 0; n < 3; ++n)
            QTest::mouseClick(arrow("vscImpostaora", "up"), Qt::LeftButton);
        // Three steps up from 0 show "3" with no leading zero while the field is active.
        QCOMPARE(minutes->text(), QStringLiteral("3"));
        QCOMPARE(QApplication::focusWidget(), minutes);
        QCOMPARE(control<TimeSpinner>("vscImpostaora")->value(), 3);

        // The click takes the focus from minutes, which pads it to "03", and makes field 0 active
        // (1).
        QTest::mouseClick(field("txtImpostaora(0)"), Qt::LeftButton);
        QCOMPARE(minutes->text(), QStringLiteral("03"));
        QCOMPARE(m_frame->entry()->activeField(), 1);
        QTest::mouseClick(arrow("vscImpostaora", "down"), Qt::LeftButton);
        // Down from 0 in the hours field wraps to 23.
        QCOMPARE(field("txtImpostaora(0)")->text(), QStringLiteral("23"));
    }

    // The spinner's two arrows are drawn at one size, also on a spinner of odd height.
    void arrowsOfOneSize()
    {
        // Counts the dark pixels, grey level under 64, of the grabbed button, which is the black
        // of its arrow.
        const auto arrowPixels = [](QToolButton* button) {
            const QImage image = button->grab().toImage();
            int dark = 0;
            const QRect inside = image.rect().adjusted(2, 2, -2, -2); // within the raised edges
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                    dark += qGray(image.pixel(x, y)) < 64;
            return dark;
        };
        ClassicStyle style; // the program's arrows, black on the button face
        for (const char* name : {"vscImpostaora", "vscImpostallarme"}) {
            auto* spinner = control<TimeSpinner>(name);
            // The style goes on the two buttons only and is set back to nullptr below, before the
            // local style object is destroyed, so no button keeps a pointer to it.
            arrow(name, "up")->setStyle(&style);
            arrow(name, "down")->setStyle(&style);
            // ORing the height with 1 makes it odd: 40 turns to 41 and 41 stays 41, so the height
            // cannot split evenly between the two buttons.
            spinner->resize(spinner->width(), spinner->height() | 1);
            QToolButton* up = arrow(name, "up");
            QToolButton* down = arrow(name, "down");
            QCOMPARE(up->size(), down->size());
            const int upPixels = arrowPixels(up);
            const int downPixels = arrowPixels(down);
            up->setStyle(nullptr);
            down->setStyle(nullptr);
            QVERIFY(upPixels > 0);
            // Equal dark-pixel counts stand for arrows drawn at one size; there must be some arrow
            // pixels at all.
            QCOMPARE(upPixels, downPixels);
        }
    }

    // With no active field an alarm up-arrow moves only the spinner, from 0 to 1, and shows no
    // message.
    void arrowsWithNoActiveFieldLeaveTheFields()
    {
        QTest::mouseClick(arrow("vscImpostallarme", "up"), Qt::LeftButton);
        QCOMPARE(alarmTexts(), QStringLiteral("00:00:00"));
        QCOMPARE(control<TimeSpinner>("vscImpostallarme")->value(), 1);
        QVERIFY(m_fake->dialogs.boxes.isEmpty());
    }

    // Each row types into the alarm seconds field after it is clicked and its "00" selected, then
    // expects its text, the beep count and the message count.
    void keys_data()
    {
        QTest::addColumn<QString>("typed"); // characters, or a key or action in <>
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<int>("messages");
        QTest::newRow("digit over the selection") << "7"
                                                  << "7" << 0 << 0;
        QTest::newRow("two digits") << "12"
                                    << "12" << 0 << 0;
        QTest::newRow("07 turns to 7") << "07"
                                       << "7" << 0 << 0;
        // 7 then 5 makes 75, past the seconds' range: one beep with one message, and the field
        // falls back to "0".
        QTest::newRow("75 refused") << "75"
                                    << "0" << 1 << 1;
        // Keys other than digits are refused by the key filter with a beep but no message, leaving
        // "00".
        QTest::newRow("letter") << "x"
                                << "00" << 1 << 0;
        QTest::newRow("backspace") << "<bs>"
                                   << "00" << 1 << 0;
        QTest::newRow("enter") << "<enter>"
                               << "00" << 1 << 0;
        QTest::newRow("paste shortcut") << "<paste>"
                                        << "00" << 1 << 0;
        // Delete empties the selection with no beep, and an emptied field whose value was 0 stays
        // empty.
        QTest::newRow("delete empties") << "<del>"
                                        << "" << 0 << 0;
        // The field's paste() sends no key presses, so "4x" reaches the field and is refused like
        // a typed value, with beep and message, leaving "00".
        QTest::newRow("context menu paste of a non-number") << "<menu paste>"
                                                            << "00" << 1 << 1;
    }

    void keys()
    {
        QFETCH(QString, typed);
        // Set before every row so the paste shortcut has a valid number to paste; because the
        // field still reads "00", the refusal comes from the key, not from the clipboard text.
        QApplication::clipboard()->setText(QStringLiteral("45"));
        QLineEdit* seconds = field("txtImpostallarme(2)");
        QTest::mouseClick(seconds, Qt::LeftButton);
        seconds->selectAll();
        if (typed == "<bs>")
            QTest::keyClick(seconds, Qt::Key_Backspace);
        else if (typed == "<enter>")
            QTest::keyClick(seconds, Qt::Key_Return);
        else if (typed == "<del>")
            QTest::keyClick(seconds, Qt::Key_Delete);
        else if (typed == "<paste>")
            QTest::keyClick(seconds, Qt::Key_V, Qt::ControlModifier);
        else if (typed == "<menu paste>") {
            // Replaces the "45" with a text that is no number.
            QApplication::clipboard()->setText(QStringLiteral("4x"));
            seconds->paste(); // what the field's context menu does
        } else
            QTest::keyClicks(seconds, typed);
        QTEST(seconds->text(), "text");
        QTEST(m_fake->beeper.count, "beeps");
        QTEST(int(m_fake->dialogs.boxes.size()), "messages");
        // Field 5 of the entry is the alarm seconds field; the model's text must match the
        // widget's after every row.
        QCOMPARE(m_frame->entry()->text(5), seconds->text());
    }

    // The context menu's paste into the clicked hours field takes the field's Change: "-1" wraps
    // to the row's top value, what the hours refuse is refused with the message.
    void menuPasteIntoActiveHours_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("messages");
        QTest::newRow("-1 wraps to 23") << "-1"
                                        << "23" << 0;
        QTest::newRow("59 refused") << "59"
                                    << "0" << 1;
        QTest::newRow("12 taken") << "12"
                                  << "12" << 0;
    }
    // Clicks the new-time hours field, selects its "00" and pastes the row's text over it, as the
    // context menu would.
    void menuPasteIntoActiveHours()
    {
        QFETCH(QString, pasted);
        QApplication::clipboard()->setText(pasted);
        QLineEdit* hours = field("txtImpostaora(0)");
        QTest::mouseClick(hours, Qt::LeftButton);
        hours->selectAll();
        hours->paste(); // what the field's context menu does
        QTEST(hours->text(), "text");
        QTEST(int(m_fake->dialogs.boxes.size()), "messages");
        if (!m_fake->dialogs.boxes.isEmpty())
            QCOMPARE(m_fake->dialogs.boxes.at(0).text, Texts::InvalidFormat);
        // Each refusal gives one beep with its message; an accepted paste gives neither.
        QCOMPARE(m_fake->beeper.count, m_fake->dialogs.boxes.size());
    }

    // A press dragged out of a field gives it the focus but is no click: typing there changes the
    // text and no field is made active, so the spinner keeps its range of 60.
    void pressDraggedOutIsNoClick()
    {
        QLineEdit* hours = field("txtImpostallarme(0)");
        // 40 pixels past the field's right edge, at its mid height.
        const QPoint outside(hours->width() + 40, hours->height() / 2);
        // The press lands 2 pixels inside the field; moving and releasing outside turns it into a
        // press that is no click.
        QTest::mousePress(hours, Qt::LeftButton, {}, QPoint(2, hours->height() / 2));
        QTest::mouseMove(hours, outside);
        QTest::mouseRelease(hours, Qt::LeftButton, {}, outside);
        QCOMPARE(QApplication::focusWidget(), hours);
        // The press still gave the focus, but no field is active (0).
        QCOMPARE(m_frame->entry()->activeField(), 0);
        hours->selectAll();
        QTest::keyClicks(hours, "30");
        // "30" is taken as typed, since no active field means the hours' rule does not apply.
        QCOMPARE(hours->text(), QStringLiteral("30"));
        QCOMPARE(control<TimeSpinner>("vscImpostallarme")->top(), 60);
        QCOMPARE(control<TimeSpinner>("vscImpostallarme")->value(), 30);
        QVERIFY(m_fake->dialogs.boxes.isEmpty());

        // A press released on the field is a click.
        QTest::mouseClick(hours, Qt::LeftButton);
        // 4 is field 3, the alarm hours, plus one.
        QCOMPARE(m_frame->entry()->activeField(), 4);
    }

    void emptyFieldGetsZerosWhenLeft()
    {
        QLineEdit* hours = field("txtImpostallarme(0)");
        QTest::mouseClick(hours, Qt::LeftButton);
        hours->selectAll();
        QTest::keyClick(hours, Qt::Key_Delete);
        QCOMPARE(hours->text(), QString());
        // Clicking the next field takes the focus from the emptied hours field, which then gets
        // "00".
        QTest::mouseClick(field("txtImpostallarme(1)"), Qt::LeftButton);
        QCOMPARE(hours->text(), QStringLiteral("00"));
    }

    // answer is the MsgAnswer given to the question, and systemAccepts decides the fake clock's
    // result. requests are the times the clock must have been asked to take. followingBoxes lists
    // every box after the question as its text and style joined by '|'.
    void cambia_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("systemAccepts");
        QTest::addColumn<QList<QTime>>("requests");
        QTest::addColumn<QStringList>("followingBoxes"); // "text|style" after the question
        const QString reason = QStringLiteral("Permesso negato: servono i diritti di amministratore.");
        QTest::newRow("yes") << MsgAnswer::Yes << true << QList<QTime>{QTime(7, 5, 0)} << QStringList{};
        QTest::newRow("no") << MsgAnswer::No << true << QList<QTime>{} << QStringList{};
        // Even when the system refuses, the time is requested once; one more box then reports the
        // failure and its reason.
        QTest::newRow("refused") << MsgAnswer::Yes << false << QList<QTime>{QTime(7, 5, 0)}
                                 << QStringList{"L'ora di sistema non è stata cambiata.\n" + reason + "|16"};
    }

    // "Cambia" takes the focus from the field being edited first, beeps, asks, and on Yes sets
    // the time of day from the new-time row; a refusal is told with its reason.
    void cambia()
    {
        QFETCH(int, answer);
        QFETCH(bool, systemAccepts);
        // One queued answer, used by the question box.
        m_fake->dialogs.answers = {answer};
        // The refusal carries the same reason as the box expected in cambia_data, so the two texts
        // can be compared whole.
        m_fake->clock.nextResult = {
            systemAccepts,
            systemAccepts ? QString() : QStringLiteral("Permesso negato: servono i diritti di amministratore.")};
        QLineEdit* hours = field("txtImpostaora(0)");
        QLineEdit* minutes = field("txtImpostaora(1)");
        QTest::mouseClick(hours, Qt::LeftButton);
        hours->selectAll();
        QTest::keyClicks(hours, "7");
        // Hours get 7 and minutes 5, and minutes is left the active field, so the button click
        // must take its focus away first.
        QTest::mouseClick(minutes, Qt::LeftButton);
        minutes->selectAll();
        QTest::keyClicks(minutes, "5");

        QTime duringQuestion;
        int activeDuringQuestion = -1;
        int beepsBeforeQuestion = -1;
        // Only the first box, the question, is recorded: once beepsBeforeQuestion is set the
        // callback returns, so a later refusal box does not overwrite what was caught.
        m_fake->dialogs.onBox = [&](const FakeDialogs::Box&) {
            if (beepsBeforeQuestion >= 0)
                return;
            beepsBeforeQuestion = m_fake->beeper.count;
            duringQuestion = m_frame->entry()->newTime();
            activeDuringQuestion = m_frame->entry()->activeField();
        };
        QTest::mouseClick(control<QPushButton>("cmdCambiaOra"), Qt::LeftButton);

        // At the question the beep has sounded once, the new time already reads 7:05:00 with
        // seconds from the untouched "00", and no field is active anymore.
        QCOMPARE(beepsBeforeQuestion, 1);
        QCOMPARE(duringQuestion, QTime(7, 5, 0));
        QCOMPARE(activeDuringQuestion, 0);
        QVERIFY(m_fake->dialogs.boxes.size() >= 1);
        QCOMPARE(m_fake->dialogs.boxes[0].text, Question);
        QCOMPARE(m_fake->dialogs.boxes[0].style, MsgStyle::YesNoQuestion);
        QCOMPARE(m_fake->dialogs.boxes[0].title, Title);
        // No leaves the clock unasked; Yes asks once for 7:05:00.
        QTEST(m_fake->clock.timeRequests, "requests");
        QStringList following;
        for (qsizetype i = 1; i < m_fake->dialogs.boxes.size(); ++i) {
            following << m_fake->dialogs.boxes[i].text + "|" + QString::number(m_fake->dialogs.boxes[i].style);
            QCOMPARE(m_fake->dialogs.boxes[i].title, Title);
        }
        QTEST(following, "followingBoxes");
        // Only the time of day is set, never the date.
        QVERIFY(m_fake->clock.dateRequests.isEmpty());
    }

    void clockAndAlarmRow()
    {
        // showClock() writes every part with two digits, so 7 seconds shows as "07".
        m_frame->showClock(QTime(13, 45, 7));
        QCOMPARE(control<QLabel>("Label2")->text(), QStringLiteral("13:45:07"));

        TimeEntry* entry = m_frame->entry();
        // Set through the model and never clicked, the fields keep "7" and "5" unpadded, yet
        // alarmTime() reads them as 7:05:00.
        entry->setText(3, "7");
        entry->setText(4, "5");
        QCOMPARE(alarmTexts(), QStringLiteral("7:5:00"));
        QCOMPARE(m_frame->alarmTime(), QTime(7, 5, 0));
        for (int n = 0; n < 4; ++n)
            QTest::mouseClick(arrow("vscImpostallarme", "up"), Qt::LeftButton); // spinner at 4, fields untouched
        // The reset must put "00" into every alarm field and bring the spinner back from 4 to 0.
        m_frame->resetAlarmFields();
        QCOMPARE(alarmTexts(), QStringLiteral("00:00:00"));
        QCOMPARE(field("txtImpostallarme(0)")->text(), QStringLiteral("00"));
        QCOMPARE(control<TimeSpinner>("vscImpostallarme")->value(), 0); // each field's Change ran
    }
};

// The widgets need a full QApplication, unlike the entry's own tests.
QTEST_MAIN(TestTimeSettingsFrame)
#include "tst_timesettingsframe.moc"
