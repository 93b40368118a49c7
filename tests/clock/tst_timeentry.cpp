/*
 * Tests TimeEntry without any widgets. TimeEntry is the model behind two rows of three two-digit
 * fields (a new time and an alarm), each row sharing one spinner. Each test builds a fresh
 * FakePlatform and gives its context to the entry. It then reads back field texts, the active
 * field, spinner values and ranges, and counts the beeps and message boxes the fake records. Most
 * cases are rows of scripts_data replayed through run(); the others watch textChanged, every step
 * of an arrow run, the moment a refusal box appears, and the single-key filter.
 */
#include "FakePlatform.h"

#include "clock/TimeEntry.h"

#include <QTest>

namespace {
// Maps the row number written in a script to its row: 0 is the new-time row, 1 the alarm row;
// run() indexes this with the number after u or d.
const TimeEntry::Row Rows[] = {TimeEntry::NewTime, TimeEntry::Alarm};

// Runs a script of user and code actions, separated by blanks:
//   c<f> click field f      l<f> field f loses the focus      t<f>=<text> field f's text is set
//   e<f>=<text> the user edits field f's text in the field (a paste, say)
//   u<r>[*n] / d<r>[*n]     up / down arrow of row r (0 new time, 1 alarm), n times
void run(TimeEntry& entry, const QString& script)
{
    // Steps are split at blanks with empty pieces dropped, so extra blanks between steps are
    // harmless, and a text set by t or e can never contain a blank.
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        const QChar kind = step.at(0);
        if (kind == u't' || kind == u'e') {
            const int eq = step.indexOf(u'=');
            // The field number lies between the letter and '=': for "t1=07" eq is 2, mid(1, 1)
            // gives "1" and the text is "07", while "t1=" sets an empty text.
            const int field = step.mid(1, eq - 1).toInt();
            if (kind == u't')
                entry.setText(field, step.mid(eq + 1));
            else
                entry.edit(field, step.mid(eq + 1));
            continue;
        }
        // Other steps carry a number and an optional repeat: "u0*60" splits into "0" and "60", so
        // row 0 gets 60 up-arrows; without '*' the step runs once.
        const QStringList parts = step.mid(1).split(u'*');
        const int target = parts.at(0).toInt();
        const int times = parts.size() > 1 ? parts.at(1).toInt() : 1;
        for (int n = 0; n < times; ++n) {
            switch (kind.unicode()) {
            case 'c': entry.click(target); break;
            case 'l': entry.lostFocus(target); break;
            case 'u': entry.arrowUp(Rows[target]); break;
            case 'd': entry.arrowDown(Rows[target]); break;
            // QFAIL records the failure and returns from run(), so the rest of the script is
            // skipped.
            default: QFAIL(qPrintable("unknown step " + step));
            }
        }
    }
}
} // namespace

class TestTimeEntry : public QObject
{
    Q_OBJECT

private slots:
    // A new entry shows "00" in every field, has no active field (activeField() is 0) and gives
    // both spinners a top of 60.
    void startsWithZeroFields()
    {
        FakePlatform fake;
        TimeEntry entry(fake.context());
        for (int f = 0; f < TimeEntry::FieldCount; ++f)
            QCOMPARE(entry.text(f), QStringLiteral("00"));
        QCOMPARE(entry.activeField(), 0);
        QCOMPARE(entry.spinnerTop(TimeEntry::NewTime), 60);
        QCOMPARE(entry.spinnerTop(TimeEntry::Alarm), 60);
    }

    // Each row gives a script, the field to inspect and what is expected afterwards: that field's
    // text, activeField(), the value and top of the spinner of the field's row, and the number of
    // message boxes. In every row activeField() is the clicked field plus one, 0 meaning none.
    // Rows that step or change a clicked hours field (0 or 3) expect a top of 24, the others 60.
    void scripts_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("spinner");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("messages");

        // Arrows and wrap-around.
        QTest::newRow("hours down from 0 wraps to 23") << "c0 d0" << 0 << "23" << 1 << 23 << 24 << 0;
        // 23 plus one step passes the top of 24 and wraps to 0, which the still active field shows
        // as "0", not "00".
        QTest::newRow("hours up from 23 wraps to 0") << "c0 t0=23 u0" << 0 << "0" << 1 << 0 << 24 << 0;
        QTest::newRow("alarm seconds down from 0 wraps to 59") << "c5 d1" << 5 << "59" << 6 << 59 << 60 << 0;
        // Field 3 belongs to the alarm row, so row 1's arrows step it: 22 to 23, 0, 1.
        QTest::newRow("alarm hours up steps 22 23 0 1") << "c3 t3=22 u1*3" << 3 << "1" << 4 << 1 << 24 << 0;
        // Sixty steps from 0 within a range of 60 come back to 0; losing the focus then pads it to
        // "00" and leaves no active field.
        QTest::newRow("minutes up 60 times, then focus lost") << "c1 u0*60 l1" << 1 << "00" << 0 << 0 << 60 << 0;
        QTest::newRow("two digits keep no leading zero") << "c1 u0*12 l1" << 1 << "12" << 0 << 12 << 60 << 0;
        QTest::newRow("one digit gets its leading zero") << "c2 t2=5 l2" << 2 << "05" << 0 << 5 << 60 << 0;

        // Arrows with no active field of their row move only the spinner.
        QTest::newRow("up with no active field") << "u0*2" << 0 << "00" << 0 << 2 << 60 << 0;
        // With no active field the spinner runs over its whole range: three steps down from 0 stop
        // at the bottom of -1.
        QTest::newRow("down stops at the bottom end") << "d0*3" << 0 << "00" << 0 << -1 << 60 << 0;
        // Seventy steps up stop at the top of 60, with no wrap, as no field is active.
        QTest::newRow("up stops at the top end") << "u1*70" << 3 << "00" << 0 << 60 << 60 << 0;
        // The five steps moved only the spinner; after the click on field 1 the spinner reads 0
        // again and the field shows "0".
        QTest::newRow("next click replaces the value") << "u0*5 c1" << 1 << "0" << 2 << 0 << 60 << 0;
        // The same script checked from both rows: the alarm arrows move their spinner to 3 but
        // leave field 3 at "00", and field 0 stays active and unchanged.
        QTest::newRow("other row's field active") << "c0 u1*3" << 0 << "00" << 1 << 0 << 60 << 0;
        QTest::newRow("other row's field stays") << "c0 u1*3" << 3 << "00" << 1 << 3 << 60 << 0;

        // Typed values.
        QTest::newRow("07 turns to 7 in the active field") << "c1 t1=0 t1=07" << 1 << "7" << 2 << 7 << 60 << 0;
        // A field that was never clicked keeps the text as given, while its row's spinner still
        // takes the value 7.
        QTest::newRow("07 stays in an inactive field") << "t4=07" << 4 << "07" << 0 << 7 << 60 << 0;
        // 24 wraps to 0 in the hours, as an up-arrow from 23 does.
        QTest::newRow("24 in hours turns to 0") << "c0 t0=2 t0=24" << 0 << "0" << 1 << 0 << 24 << 0;
        QTest::newRow("24 in hours at the wide range") << "c3 t3=24" << 3 << "0" << 4 << 0 << 24 << 0;
        QTest::newRow("60 in minutes turns to 0") << "c1 t1=6 t1=60" << 1 << "0" << 2 << 0 << 60 << 0;
        // A refusal brings one message box (and one beep, checked in scripts()), and the field
        // falls back to "0", not to the 7 typed before.
        QTest::newRow("75 in minutes is refused") << "c4 t4=7 t4=75" << 4 << "0" << 5 << 0 << 60 << 1;
        // With no earlier value the refusal leaves the text at "00".
        QTest::newRow("75 over a zero value leaves 00") << "c1 t1=75" << 1 << "00" << 2 << 0 << 60 << 1;
        QTest::newRow("25 in hours is refused") << "c0 t0=2 t0=25" << 0 << "0" << 1 << 0 << 24 << 1;
        QTest::newRow("30 in hours while the range reaches 60") << "c0 t0=30" << 0 << "0" << 1 << 0 << 24 << 1;
        // A letter before a digit makes the text no number, and it is refused.
        QTest::newRow("not a number is refused") << "c2 t2=a1" << 2 << "00" << 3 << 0 << 60 << 1;
        // A never-clicked field still refuses 99, which lies past the spinner's top of 60.
        QTest::newRow("refused in an inactive field") << "t2=99" << 2 << "00" << 0 << 0 << 60 << 1;

        // Edits in the field itself (a paste from the context menu) take the field's Change as
        // typing does: the active field wraps and refuses by its row's rule, a field that was
        // never clicked keeps what it is given while it fits the spinner's range.
        QTest::newRow("-1 pasted into active hours wraps to 23") << "c0 e0=-1" << 0 << "23" << 1 << 23 << 24 << 0;
        QTest::newRow("-1 pasted into active seconds wraps to 59") << "c5 e5=-1" << 5 << "59" << 6 << 59 << 60 << 0;
        // The clicked hours field refuses 59 whether or not an arrow step came first.
        QTest::newRow("59 pasted into active hours is refused") << "c0 e0=59" << 0 << "0" << 1 << 0 << 24 << 1;
        QTest::newRow("59 pasted into hours after an hours step") << "c3 u1 e3=59" << 3 << "0" << 4 << 0 << 24 << 1;
        QTest::newRow("59 pasted into unclicked hours stays") << "e0=59" << 0 << "59" << 0 << 59 << 60 << 0;
        // Field 1 is the active one, so field 3 of the other row counts as never clicked and keeps
        // "30".
        QTest::newRow("pasted into the other row's field stays") << "c1 e3=30" << 3 << "30" << 2 << 30 << 60 << 0;
        // 75 is past the spinner's top of 60, so even a never-clicked field refuses it.
        QTest::newRow("75 pasted into unclicked minutes") << "e4=75" << 4 << "00" << 0 << 0 << 60 << 1;
        // Digits followed by a letter are refused and the field falls back to "0".
        QTest::newRow("not a number pasted") << "c1 t1=7 e1=1a" << 1 << "0" << 2 << 0 << 60 << 1;
        // A digit outside ASCII is refused like a letter.
        QTest::newRow("arabic-indic digit pasted") << "c1 t1=7 e1=\u0663" << 1 << "0" << 2 << 0 << 60 << 1;

        // Emptying.
        QTest::newRow("emptied field with a value shows 0") << "c1 t1=7 t1=" << 1 << "0" << 2 << 0 << 60 << 0;
        // When the value already was 0, the emptied text stays empty.
        QTest::newRow("emptied field at 0 stays empty") << "c1 t1=" << 1 << "" << 2 << 0 << 60 << 0;
        // Losing the focus turns an empty field into "00".
        QTest::newRow("empty field gets 00 on focus lost") << "c1 t1= l1" << 1 << "00" << 0 << 0 << 60 << 0;
    }

    // Replays the row's script on a fresh entry and checks the named field against the row's
    // columns; spinnerValue and spinnerTop are read for the row that field belongs to.
    void scripts()
    {
        QFETCH(QString, script);
        QFETCH(int, field);
        FakePlatform fake;
        TimeEntry entry(fake.context());
        run(entry, script);
        const TimeEntry::Row row = TimeEntry::rowOf(field);
        QTEST(entry.text(field), "text");
        QTEST(entry.activeField(), "active");
        QTEST(entry.spinnerValue(row), "spinner");
        QTEST(entry.spinnerTop(row), "top");
        QTEST(int(fake.dialogs.boxes.size()), "messages");
        QCOMPARE(fake.beeper.count, fake.dialogs.boxes.size()); // one beep with each message
    }

    // A paste is no key: the only beep is the Change's own, with its message.
    void editIsNoKeyPress()
    {
        FakePlatform fake;
        TimeEntry entry(fake.context());
        run(entry, "c1 t1=7");
        QStringList shown;
        // Connected only after the setup script, so shown holds just the texts this one edit emits
        // for field 1.
        connect(&entry, &TimeEntry::textChanged, this, [&](int field, const QString& text) {
            if (field == 1)
                shown << text;
        });
        entry.edit(1, QStringLiteral("-1"));
        QCOMPARE(shown.value(0), QStringLiteral("-1")); // the wrap, shown as the arrows show it
        // value() gives an empty string outside the list, so an edit that emitted nothing fails
        // these checks instead of reading out of range.
        QCOMPARE(shown.value(shown.size() - 1), QStringLiteral("59"));
        // The wrap is accepted, so there is neither beep nor message.
        QCOMPARE(fake.beeper.count, 0);
        QVERIFY(fake.dialogs.boxes.isEmpty());
    }

    // The field shows every step of sixty up-arrows: 1, 2, ... 59, 0.
    void upArrowShowsEveryStep()
    {
        FakePlatform fake;
        TimeEntry entry(fake.context());
        // Field 1 is clicked first, so each up-arrow changes its text and not just the spinner.
        entry.click(1);
        QStringList shown;
        for (int n = 0; n < 60; ++n) {
            entry.arrowUp(TimeEntry::NewTime);
            shown << entry.text(1);
        }
        QStringList expected;
        for (int v = 1; v < 60; ++v)
            expected << QString::number(v);
        // The sixtieth step wraps the range of 60 back to 0, unpadded because the field is still
        // active.
        expected << "0";
        QCOMPARE(shown, expected);
    }

    void refusalMessage()
    {
        FakePlatform fake;
        TimeEntry entry(fake.context());
        int beepsBeforeBox = -1;
        QString textDuringBox;
        // Runs while the box is up, catching the beep count and field 4's text at that moment: the
        // beep has already sounded and the refused "75" is still shown; the fall back to "0" comes
        // only after the box.
        fake.dialogs.onBox = [&](const FakeDialogs::Box&) {
            beepsBeforeBox = fake.beeper.count;
            textDuringBox = entry.text(4);
        };
        run(entry, "c4 t4=7 t4=75");
        QCOMPARE(fake.dialogs.boxes.size(), 1);
        QCOMPARE(fake.dialogs.boxes[0].text, QStringLiteral("Formato non valido, Riprovare !"));
        QCOMPARE(fake.dialogs.boxes[0].style, MsgStyle::Critical);
        QCOMPARE(fake.dialogs.boxes[0].title, QStringLiteral("Pravento 1.0"));
        QCOMPARE(beepsBeforeBox, 1);
        QCOMPARE(textDuringBox, QStringLiteral("75"));
        // Only field 4 changes; the alarm row's other two fields keep "00".
        QCOMPARE((QStringList{entry.text(3), entry.text(4), entry.text(5)}), (QStringList{"00", "0", "00"}));
    }

    // Single keys typed into field 3: only the ASCII digits pass, while control characters such as
    // backspace, enter and ctrl+V, a blank, a minus and a non-ASCII digit are refused.
    void keyFilter_data()
    {
        QTest::addColumn<QChar>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("0") << QChar(u'0') << true;
        QTest::newRow("9") << QChar(u'9') << true;
        QTest::newRow("letter") << QChar(u'a') << false;
        QTest::newRow("minus") << QChar(u'-') << false;
        QTest::newRow("blank") << QChar(u' ') << false;
        QTest::newRow("backspace") << QChar(8) << false;
        QTest::newRow("enter") << QChar(13) << false;
        QTest::newRow("ctrl+v") << QChar(22) << false;
        QTest::newRow("arabic-indic digit") << QChar(0x0663) << false;
    }

    void keyFilter()
    {
        QFETCH(QChar, typed);
        QFETCH(bool, accepted);
        FakePlatform fake;
        TimeEntry entry(fake.context());
        // keyPress() only filters and returns whether the key may go on; it changes no text, and a
        // refused key costs one beep but no message.
        QCOMPARE(entry.keyPress(3, typed), accepted);
        QCOMPARE(fake.beeper.count, accepted ? 0 : 1);
        QCOMPARE(entry.text(3), QStringLiteral("00"));
        QVERIFY(fake.dialogs.boxes.isEmpty());
    }
};

// The entry needs no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestTimeEntry)
#include "tst_timeentry.moc"
