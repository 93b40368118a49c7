// Every window by the keyboard alone, with the keys a user presses: real key presses through the
// X server (xdotool's XTEST on a private Xvfb display with openbox, both started by this suite),
// not events posted to a widget, so that what the window system really sends is what is tested.
#include "ArchiveFiles.h"
#include "Controls.h"
#include "FakePlatform.h"
#include "XSession.h"

#include "addressbook/ArchiveSchema.h"
#include "app/TabControl.h"
#include "app/frmTime1.h"
#include "calendar/CalendarDates.h"
#include "calendar/clsComboCal.h"
#include "calendar/frmPopcal.h"
#include "clock/AlarmFrame.h"
#include "ui/ClassicStyle.h"
#include "ui/PictureBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

// Counts the releases of keys other than modifiers as the windows receive them from the X server:
// a release comes after its press has been handled, shortcut or not.
class ReleaseCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease && qobject_cast<QWindow*>(watched)) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta)
                ++count;
        }
        return false;
    }
};

ReleaseCounter* releases = nullptr;

// Presses each key of `keys` (xdotool's names, "ctrl+shift+Tab Right Return") in turn, and waits
// until the windows have had them.
void press(const QString& keys)
{
    const QStringList each = keys.split(u' ', Qt::SkipEmptyParts);
    const int expected = releases->count + int(each.size());
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")} + each);
    QVERIFY2(xdotool.waitForFinished(20000) && xdotool.exitCode() == 0, qPrintable(xdotool.readAllStandardError()));
    // A key that closes a window may leave its release to no window of the program: the checks
    // that follow wait for what the key does in any case.
    (void)QTest::qWaitFor([expected] { return releases->count >= expected; }, 5000);
    QCoreApplication::processEvents();
}

QString focusName()
{
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("(none)");
}

// Presses Tab until `target` has the focus, at most `limit` times: false when it never does.
bool tabTo(QWidget* target, int limit = 40)
{
    for (int i = 0; i < limit && QApplication::focusWidget() != target; ++i)
        press(QStringLiteral("Tab"));
    return QApplication::focusWidget() == target;
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_startFolder;
    std::unique_ptr<FakePlatform> m_fake;
    std::unique_ptr<frmTime1> m_window;
    TabControl* m_tabs = nullptr;

    template <typename T = QWidget> T* find(const QString& name) { return control<T>(m_window.get(), name); }

    // Focus on `name` as the user would have put it there, with the main window active.
    void focusOn(QWidget* w)
    {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        w->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), w);
    }

private slots:
    void initTestCase()
    {
        ClassicStyle::install();
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        releases = new ReleaseCounter;
        qApp->installEventFilter(releases);
        // The caret stays on: a read-only box's focus mark is read from its pixels.
        QApplication::setCursorFlashTime(0);

        // The address book's archive in the start directory, with three cards.
        m_startFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_folder.path()));
        QVERIFY(ArchiveFiles::make(m_folder.filePath(ArchiveSchema::FileName),
                                   {{"Alfa", "Anna"}, {"Bruni", "Bruno"}, {"Conti", "Carla"}}));

        m_fake = std::make_unique<FakePlatform>();
        m_fake->clock.current = QDateTime(QDate(1997, 12, 13), QTime(10, 0));
        m_window = std::make_unique<frmTime1>(m_fake->context());
        m_tabs = find<TabControl>("SSTab1");
        // Start-up as the user meets it; "Chiudi" on the About window by its key.
        whenModal([](QWidget*) { press(QStringLiteral("space")); });
        m_window->startUp();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        QDir::setCurrent(m_startFolder);
    }

    // The line is empty when the program starts: the focus the program gives writes nothing.
    // Tab writes the hint of the control it lands on, or clears the line for one without.
    void hintLineFollowsTheUsersFocus()
    {
        auto* line = find<QLabel>("lblFumetto");
        QCOMPARE(line->text(), QString());
        m_tabs->setCurrentIndex(0);
        focusOn(find("cmdAggiornaInf"));
        QCOMPARE(line->text(), QString());
        press(QStringLiteral("shift+Tab"));
        QCOMPARE(focusName(), QStringLiteral("cmdSysInfo"));
        QCOMPARE(line->text(), QStringLiteral("Informazioni dettagliate Sistema"));
        press(QStringLiteral("Tab Tab"));
        QCOMPARE(focusName(), QStringLiteral("Drive1"));
        QCOMPARE(line->text(), QString());
    }

    void tabKeys_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("to");
        QTest::newRow("Ctrl+Tab") << 0 << "ctrl+Tab" << 1;
        QTest::newRow("Ctrl+Tab from the last") << 2 << "ctrl+Tab" << 0;
        QTest::newRow("Ctrl+Shift+Tab") << 1 << "ctrl+shift+Tab" << 0;
        QTest::newRow("Ctrl+Shift+Tab from the first") << 0 << "ctrl+shift+Tab" << 2;
        QTest::newRow("Ctrl+PgDn") << 1 << "ctrl+Next" << 2;
        QTest::newRow("Ctrl+PgUp") << 1 << "ctrl+Prior" << 0;
    }
    void tabKeys()
    {
        QFETCH(int, from);
        QFETCH(QString, keys);
        m_tabs->setCurrentIndex(from);
        m_tabs->focusFirstControl();
        QWidget* first = QApplication::focusWidget();
        focusOn(first ? first : static_cast<QWidget*>(m_tabs->tabBar()));
        press(keys);
        QTEST(m_tabs->currentIndex(), "to");
    }

    // Tab lands on the option selected in each group, the arrows select as they move.
    void optionGroups()
    {
        m_tabs->setCurrentIndex(0);
        auto* on = find<QRadioButton>("OptAlarm(1)");
        auto* off = find<QRadioButton>("OptAlarm(0)");
        auto* continuous = find<QRadioButton>("optModo(0)");
        auto* once = find<QRadioButton>("optModo(1)");
        QVERIFY(off->isChecked() && once->isChecked());
        focusOn(find("cmdCambiaOra"));
        press(QStringLiteral("Tab"));
        QCOMPARE(QApplication::focusWidget(), off);
        press(QStringLiteral("Right"));
        QCOMPARE(QApplication::focusWidget(), on);
        QVERIFY(on->isChecked());
        QCOMPARE(find<AlarmFrame>("Frame1")->AllarmeAttivo(), qint16(-1));
        press(QStringLiteral("Tab"));
        QCOMPARE(QApplication::focusWidget(), once);
        press(QStringLiteral("Left"));
        QCOMPARE(QApplication::focusWidget(), continuous);
        QVERIFY(continuous->isChecked());
        press(QStringLiteral("shift+Tab"));
        QCOMPARE(QApplication::focusWidget(), on);
        press(QStringLiteral("Down"));
        QVERIFY(off->isChecked());
        QCOMPARE(find<AlarmFrame>("Frame1")->AllarmeAttivo(), qint16(0));
        once->click();
    }

    // A read-only path box reached by Tab shows that it has the focus.
    void pathBoxShowsTheFocus_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("box");
        QTest::newRow("wallpaper") << 2 << "txtFilename";
        QTest::newRow("encoding") << 2 << "txtFile";
        QTest::newRow("alarm sound") << 0 << "txtNomeSuono";
    }
    void pathBoxShowsTheFocus()
    {
        QFETCH(int, tab);
        QFETCH(QString, box);
        m_tabs->setCurrentIndex(tab);
        auto* path = find<QPlainTextEdit>(box);
        focusOn(find<QWidget>(box == "txtNomeSuono" ? "cmdCambiaOra" : "chkWallPos"));
        const QImage unfocused = path->grab().toImage();
        QVERIFY2(tabTo(path), qPrintable(focusName()));
        QTRY_VERIFY(path->grab().toImage() != unfocused);
    }

    // The record arrows are Tab stops, pressed by Space or Enter.
    void recordArrows()
    {
        m_tabs->setCurrentIndex(1);
        focusOn(find("cmdCaricaDb"));
        press(QStringLiteral("space"));
        auto* name = find<QLineEdit>("txtCampo(0)");
        QTRY_COMPARE(name->text(), QStringLiteral("Alfa"));
        auto* next = find<QToolButton>("next");
        QVERIFY2(tabTo(next), qPrintable(focusName()));
        press(QStringLiteral("space"));
        QCOMPARE(name->text(), QStringLiteral("Bruni"));
        QCOMPARE(focusName(), QStringLiteral("next"));
        press(QStringLiteral("Return"));
        QCOMPARE(name->text(), QStringLiteral("Conti"));
        press(QStringLiteral("shift+Tab shift+Tab space"));
        QCOMPARE(focusName(), QStringLiteral("first"));
        QCOMPARE(name->text(), QStringLiteral("Alfa"));
        QCOMPARE(find<QToolButton>("next")->toolTip(), QStringLiteral("Scheda successiva"));
    }

    // The date window: Tab goes down the window from the text box; the calendar takes the keys
    // while it is open; Escape closes the calendar, then the window.
    void dateWindow()
    {
        m_tabs->setCurrentIndex(0);
        focusOn(find("cmdLanciaFormCal"));
        press(QStringLiteral("space"));
        QPointer<frmPopcal> popcal;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<frmPopcal*>(w); window && window->isVisible())
                popcal = window;
        QVERIFY(popcal);
        QVERIFY(QTest::qWaitForWindowActive(popcal));
        auto* text = control<QLineEdit>(popcal, "txtDateShort");
        QTRY_COMPARE(QApplication::focusWidget(), text);
        press(QStringLiteral("Tab"));
        QCOMPARE(focusName(), QStringLiteral("cmdCambiaData"));
        press(QStringLiteral("Tab"));
        QCOMPARE(focusName(), QStringLiteral("cmdChiudiCal"));

        auto* calendar = control<PictureBox>(popcal, "picCalendarShort");
        clsComboCal& combo = popcal->comboCal();
        press(QStringLiteral("space"));
        QVERIFY(calendar->isVisible());
        QCOMPARE(combo.CurrentDate(), QDate(1997, 12, 1)); // the month of today, marked on the 1st
        press(QStringLiteral("Right Down Down"));
        QCOMPARE(combo.CurrentDate(), QDate(1997, 12, 16));
        press(QStringLiteral("Up Left Left Left"));
        QCOMPARE(combo.CurrentDate(), QDate(1997, 12, 6));
        press(QStringLiteral("Next Next"));
        QCOMPARE(combo.CurrentDate(), QDate(1998, 2, 6));
        QCOMPARE(combo.displayMonth(), qint16(2));
        press(QStringLiteral("Prior Down Down Down Down"));
        QCOMPARE(combo.CurrentDate(), QDate(1998, 2, 3)); // from 6 January, four weeks on
        press(QStringLiteral("Return"));
        QVERIFY(!calendar->isVisible());
        QCOMPARE(text->text(), CalendarDates::shortDate(QDate(1998, 2, 3)));
        QCOMPARE(control<QLabel>(popcal, "labDate")->text(), QStringLiteral("martedì 03 febbraio 1998"));
        QCOMPARE(focusName(), QStringLiteral("cmdChiudiCal"));

        press(QStringLiteral("space"));
        QVERIFY(calendar->isVisible());
        press(QStringLiteral("Right Escape"));
        QVERIFY(!calendar->isVisible());
        QVERIFY(popcal->isVisible());
        QCOMPARE(text->text(), CalendarDates::shortDate(QDate(1998, 2, 3))); // nothing picked
        press(QStringLiteral("Escape"));
        QTRY_VERIFY(!popcal);
    }
};

int main(int argc, char* argv[])
{
    XSession session(QStringLiteral("1280x1024x24"), QStringLiteral("openbox"));
    if (!session.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(session.error()));
        return 1;
    }
    QApplication app(argc, argv);
    TestKeyboard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyboard.moc"
