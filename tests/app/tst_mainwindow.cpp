/*
 * Checks the main window's frame, the twips centring arithmetic, the start directory restored on a
 * tab change, the hint line, tab keys and focus, deferred building of the hidden tabs, and the
 * About window opened by start-up and by the menu. It also checks the system information, the
 * clock tick, the help item and minimising. init gives each test function a fresh FakePlatform,
 * and each test builds its own frmTime1 on that platform's context as a local. Before any call
 * that opens the About window (startUp or the menu's third item), a test arms closeAboutWhenShown
 * or whenModal. The armed callback runs while the modal window is up and then closes it.
 */
#include "Controls.h"
#include "FakePlatform.h"

#include "app/MainHints.h"
#include "app/TabControl.h"
#include "app/frmTime1.h"
#include "ui/HintLine.h"
#include "ui/Twips.h"
#include "ui/WindowPlacement.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Closes the modal About window once it is up, after running `whileOpen`.
void closeAboutWhenShown(std::function<void()> whileOpen = {})
{
    // whenModal hands the callback the modal widget once it is up. whileOpen runs first, so its
    // checks see the windows while About is still showing.
    whenModal([whileOpen](QWidget* about) {
        QCOMPARE(about->objectName(), QString("frmAbout"));
        // A default-constructed std::function is empty and tests false here, so no extra work
        // runs.
        if (whileOpen)
            whileOpen();
        // Closing goes through the About window's own button rather than by hiding it from
        // outside.
        about->findChild<QPushButton*>("CmdChiudi")->click();
    });
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Replaced by each init. The windows are locals of each test function, so they are gone before
    // the next platform is made.
    std::unique_ptr<FakePlatform> m_platform;

private slots:
    void init() { m_platform = std::make_unique<FakePlatform>(); }

    void windowFrame()
    {
        frmTime1 window(m_platform->context());
        QCOMPARE(window.windowTitle(), QString("Pravento 1.0"));
        // The client width matches SSTab1's 5868 twips in the layout rows.
        QCOMPARE(window.centralWidget()->size(), QSize(Twips::toPixels(5868), Twips::toPixels(5328)));
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(window.minimumSize(), window.maximumSize()); // the user cannot resize it
        auto* tabs = window.findChild<TabControl*>("SSTab1");
        QCOMPARE(tabs->tabBar()->count(), 3);
        QCOMPARE(tabs->tabBar()->tabText(0), QString("Sistema "));
        QCOMPARE(tabs->tabBar()->tabText(2), QString("Altre Utility"));
        QCOMPARE(tabs->currentIndex(), 0);
        // The first menu's three items: index 0 opens help, 1 is a separator, 2 opens About. Other
        // tests trigger items 0 and 2 by index.
        const QList<QAction*> items = window.menuBar()->actions().first()->menu()->actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0)->text(), QString("&Sommario"));
        QVERIFY(items.at(1)->isSeparator());
        QCOMPARE(items.at(2)->text(), QString("&About"));
    }

    void centring_data()
    {
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QPoint>("expected");
        // Half of each difference: (12000 − 6000) / 2 = 3000 and (9000 − 6000) / 2 = 1500.
        QTest::newRow("800x600") << QSizeF(12000, 9000) << QSizeF(6000, 6000) << QPoint(3000, 1500);
        // (12001 − 6000) / 2 = 3000.5 becomes 3000, and (9003 − 6000) / 2 = 1501.5 becomes 1501:
        // the fraction is dropped.
        QTest::newRow("odd difference truncated") << QSizeF(12001, 9003) << QSizeF(6000, 6000) << QPoint(3000, 1501);
        // A window bigger than the screen gets a negative corner: (4000 − 6000) / 2 = −1000 and
        // (3000 − 6000) / 2 = −1500.
        QTest::newRow("larger than the screen") << QSizeF(4000, 3000) << QSizeF(6000, 6000) << QPoint(-1000, -1500);
    }
    void centring()
    {
        QFETCH(QSizeF, screen);
        QFETCH(QSizeF, window);
        QFETCH(QPoint, expected);
        QCOMPARE(WindowPlacement::centredTwips(screen.width(), screen.height(), window.width(), window.height()),
                 expected);
    }

    void tabChangeRestoresTheStartDirectory()
    {
        QTemporaryDir start, elsewhere;
        // The current directory belongs to the whole process, so it is put back at the end for the
        // tests that follow.
        const QString before = QDir::currentPath();
        QDir::setCurrent(start.path());
        frmTime1 window(m_platform->context());
        closeAboutWhenShown();
        // directoryAvvio is compared with the current directory as it is right after startUp,
        // which here is `start`.
        window.startUp();
        QCOMPARE(window.directoryAvvio(), QDir::currentPath());
        auto* tabs = window.findChild<TabControl*>("SSTab1");
        // After startUp the current tab is 0. Visiting 2, 1 and then 0 makes every step a real
        // change of tab.
        for (int tab : {2, 1, 0}) {
            QDir::setCurrent(elsewhere.path()); // as a file dialog does
            tabs->tabBar()->setCurrentIndex(tab);
            QCOMPARE(QDir::currentPath(), window.directoryAvvio());
        }
        QDir::setCurrent(before);
    }

    void hintLine_data()
    {
        QTest::addColumn<QStringList>("path"); // controls the pointer moves over, in order
        QTest::addColumn<QString>("expected");
        QTest::newRow("button") << QStringList{"cmdRiduci"} << "Riduce a icona";
        QTest::newRow("onto the frame clears") << QStringList{"cmdChiudi", "Frame5"} << "";
        QTest::newRow("onto the hint line keeps") << QStringList{"cmdChiudi", "lblFumetto"} << "Esce dal programma";
        QTest::newRow("decorative picture keeps") << QStringList{"cmdRiduci", "Img3"} << "Riduce a icona";
        QTest::newRow("tab strip clears") << QStringList{"cmdRiduci", "SSTab1"} << "";
        QTest::newRow("drive list keeps") << QStringList{"cmdAggiornaDRV", "Drive1"} << "Rilegge l'unità selezionata";
        QTest::newRow("system labels keep")
            << QStringList{"cmdSysInfo", "lblNumColori"} << "Informazioni dettagliate Sistema";
        QTest::newRow("address book button") << QStringList{"cmdCaricaDb"} << "Carica archivio";
    }
    // The line starts with "prima". A row expecting empty text thus proves the line was cleared,
    // and a row that keeps a hint proves the hint was written over the preset.
    void hintLine()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, expected);
        frmTime1 window(m_platform->context());
        auto* line = window.findChild<QLabel*>("lblFumetto");
        line->setText("prima");
        for (const QString& name : path) {
            auto* w = window.findChild<QWidget*>(name);
            QVERIFY2(w, qPrintable(name));
            // For SSTab1 the pointer goes over its tab bar, the strip of tabs, rather than the
            // whole tab control with its pages.
            moveOver(name == "SSTab1" ? static_cast<QWidget*>(window.findChild<TabControl*>()->tabBar()) : w);
        }
        QCOMPARE(line->text(), expected);
    }

    // The keys of every tabbed window change the tab, round from the last to the first, and the
    // focus goes to the new tab's first control.
    void tabKeys_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("to");
        // Modifiers are stored as int and cast back to Qt::KeyboardModifiers when the key is sent.
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Ctrl+Tab") << 0 << int(Qt::Key_Tab) << ctrl << 1;
        // With three tabs, moving forward from index 2 wraps to 0, and the next row wraps backward
        // from 0 to 2.
        QTest::newRow("Ctrl+Tab from the last") << 2 << int(Qt::Key_Tab) << ctrl << 0;
        QTest::newRow("Ctrl+Shift+Tab") << 1 << int(Qt::Key_Backtab) << int(ctrl | Qt::ShiftModifier) << 0;
        QTest::newRow("Ctrl+Shift+Tab from the first")
            << 0 << int(Qt::Key_Backtab) << int(ctrl | Qt::ShiftModifier) << 2;
        QTest::newRow("Ctrl+PgDn") << 1 << int(Qt::Key_PageDown) << ctrl << 2;
        QTest::newRow("Ctrl+PgUp") << 1 << int(Qt::Key_PageUp) << ctrl << 0;
    }
    void tabKeys()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        frmTime1 window(m_platform->context());
        window.show();
        // The window must be active for a focus widget to exist and to receive the key.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* tabs = window.findChild<TabControl*>("SSTab1");
        tabs->setCurrentIndex(from);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // QTEST reads the expected index straight from the "to" column, without a QFETCH.
        QTEST(tabs->currentIndex(), "to");
        // The focus must have moved into the new page, not stayed on the old page.
        QVERIFY(tabs->page(tabs->currentIndex())->isAncestorOf(QApplication::focusWidget()));
    }

    // Closing the About window at start-up leaves the focus on the first tab's first control,
    // not on "R", where the next Space would minimise the window.
    void aboutGivesTheFocusToTheTab()
    {
        frmTime1 window(m_platform->context());
        // About is closed here by pressing Space on its button, not by a click.
        whenModal([](QWidget* about) { QTest::keyClick(about->findChild<QPushButton*>("CmdChiudi"), Qt::Key_Space); });
        window.startUp();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        auto* tabs = window.findChild<TabControl*>("SSTab1");
        QVERIFY2(tabs->page(0)->isAncestorOf(focus), qPrintable(focus->objectName()));
        QTest::keyClick(focus, Qt::Key_Space);
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));

        // From the menu, the focus goes back to the control that had it.
        tabs->setCurrentIndex(2);
        // One Tab moves the focus off the page's first control, so the check below tells
        // "restored" apart from "reset to the first control".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* before = QApplication::focusWidget();
        QVERIFY(tabs->page(2)->isAncestorOf(before));
        closeAboutWhenShown();
        window.menuBar()->actions().first()->menu()->actions().at(2)->trigger();
        QCOMPARE(window.focusWidget(), before);
    }

    // Built once the window is on the screen, the hidden tabs and the icon are as when built with
    // the window: the same controls in the same focus order, with their tooltips, hints and look;
    // the About window opens over a whole window.
    void hiddenTabsBuiltAfterTheFirstPaint()
    {
        // Walks the focus chain from the window until it returns to the window, one line per
        // widget: class, name, tooltip, font, window colour, place relative to the window, and
        // size. Equal lists mean the same controls in the same focus order, looking the same.
        const auto describe = [](QWidget* window) {
            QStringList chain;
            QWidget* w = window;
            do {
                const QRect place(w == window ? QPoint() : w->mapTo(window, QPoint()), w->size());
                chain << QStringLiteral("%1 %2 \"%3\" %4 %5 %6,%7 %8x%9")
                             .arg(w->metaObject()->className(), w->objectName(), w->toolTip(), w->font().toString(),
                                  w->palette().color(QPalette::Window).name())
                             .arg(place.x())
                             .arg(place.y())
                             .arg(place.width())
                             .arg(place.height());
                w = w->nextInFocusChain();
            } while (w != window);
            return chain;
        };
        frmTime1 whole(m_platform->context());
        closeAboutWhenShown();
        whole.startUp();
        // This window defers building its hidden tabs. Right after construction a control of the
        // address-book tab does not exist yet.
        frmTime1 later(m_platform->context(), nullptr, frmTime1::Unseen::AfterTheFirstPaint);
        QVERIFY(!later.findChild<QWidget*>("cmdCaricaDb"));
        bool builtUnderAbout = false;
        // Records, while About is open over it, that the deferred tabs already exist.
        closeAboutWhenShown([&] { builtUnderAbout = later.findChild<QWidget*>("cmdCaricaDb"); });
        later.startUp();
        QVERIFY(builtUnderAbout);
        QCOMPARE(describe(&later), describe(&whole));
        // Guards against the comparison below passing because both icons are empty.
        QVERIFY(!later.windowIcon().availableSizes().isEmpty());
        QCOMPARE(later.windowIcon().availableSizes(), whole.windowIcon().availableSizes());

        // The hint line must also work for controls created after construction.
        auto* line = later.findChild<QLabel*>("lblFumetto");
        line->setText("prima");
        moveOver(later.findChild<QWidget*>("cmdCaricaDb"));
        QCOMPARE(line->text(), QString("Carica archivio"));
    }

    // The control that takes the keyboard focus shows its hint in the line; every hint is its
    // control's tooltip.
    void focusShowsTheHint()
    {
        frmTime1 window(m_platform->context());
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* line = window.findChild<QLabel*>("lblFumetto");
        // From the first tab, Ctrl+PgUp wraps to the last, and its first control chkWallPos takes
        // the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier); // "Altre Utility"
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("chkWallPos"));
        QCOMPARE(line->text(), QString("Posiziona sfondo"));
        const QHash<QString, QString> hints = MainHints::table();
        QStringList visited;
        // Four Tab presses. Each newly focused control must be in MainHints::table, and the line
        // shows its hint, or nothing when the entry is HintLine::Clear.
        for (int n = 0; n < 4; ++n) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QString name = QApplication::focusWidget()->objectName();
            visited << name;
            QVERIFY2(hints.contains(name), qPrintable(name));
            const QString hint = hints.value(name);
            QCOMPARE(line->text(), hint == HintLine::Clear ? QString() : hint);
        }
        // Ensures the walk reached at least this button rather than stopping on controls without
        // hints.
        QVERIFY2(visited.contains("cmdSelezionaWall"), qPrintable(visited.join(' ')));

        // Every entry in the table must name an existing control whose tooltip is the hint, or is
        // empty for HintLine::Clear.
        for (auto it = hints.begin(); it != hints.end(); ++it) {
            auto* control = window.findChild<QWidget*>(it.key());
            QVERIFY2(control, qPrintable(it.key()));
            QCOMPARE(control->toolTip(), it.value() == HintLine::Clear ? QString() : it.value());
        }
        // The controls without a hint say what they are for in their tooltip all the same.
        for (const char* name :
             {"vscImpostaora", "vscImpostallarme", "Drive1", "cboOrdina", "first", "previous", "next", "last"}) {
            auto* control = window.findChild<QWidget*>(name);
            QVERIFY2(control && !control->toolTip().isEmpty(), name);
        }
    }

    void aboutLiesOnTheMainWindowsCorner()
    {
        frmTime1 window(m_platform->context());
        QPoint aboutAt;
        closeAboutWhenShown([&] { aboutAt = QApplication::activeModalWidget()->pos(); });
        window.startUp();
        // At start-up About takes the main window's position as its own.
        QCOMPARE(aboutAt, window.pos());

        window.move(window.pos() + QPoint(37, 21)); // the user moved the main window
        closeAboutWhenShown([&] { aboutAt = QApplication::activeModalWidget()->pos(); });
        window.menuBar()->actions().first()->menu()->actions().at(2)->trigger();
        // Opened from the menu after the move, About follows the window's new position rather than
        // its first one.
        QCOMPARE(aboutAt, window.pos());
    }

    void systemInformationWaitsForTheAboutWindow()
    {
        frmTime1 window(m_platform->context());
        QStringList whileOpen;
        const QStringList names{"LblWinVersion", "lblRisoluzione", "lblNumColori", "LblDiskSpace"};
        // Captures the four captions while About is open, before start-up fills them.
        closeAboutWhenShown([&] {
            for (const QString& name : names)
                whileOpen << window.findChild<QLabel*>(name)->text();
        });
        window.startUp();
        // The extra parentheses keep the braced list's commas from splitting the macro's
        // arguments. The captions are still those given at load.
        QCOMPARE(whileOpen, (QStringList{"Versione", "Label8", "Label8", "Label1"}));
        // After About closes, the values come from the fake platform supplied through the context.
        QCOMPARE(window.findChild<QLabel*>("LblWinVersion")->text(), QString("Linux v6.01-x86_64"));
        QCOMPARE(window.findChild<QLabel*>("lblRisoluzione")->text(), QString("800 x 600"));
        QCOMPARE(window.findChild<QLabel*>("lblNumColori")->text(), QString("65536"));
        QVERIFY(window.findChild<QLabel*>("LblDiskSpace")->text().startsWith("Numero di Serie:   "));
    }

    void startUpFillsTheFieldsAndDisablesEncoding()
    {
        frmTime1 window(m_platform->context());
        QString clockWhileOpen;
        closeAboutWhenShown([&] { clockWhileOpen = window.findChild<QLabel*>("Label2")->text(); });
        window.startUp();
        QCOMPARE(clockWhileOpen, QString("00:00:00")); // no tick yet
        for (int i = 0; i < 3; ++i)
            QCOMPARE(window.findChild<QLineEdit*>(QString("txtImpostallarme(%1)").arg(i))->text(), QString("00"));
        for (const char* name : {"cmdCodifica", "cmdDecodifica", "cmdView"})
            QVERIFY2(!window.findChild<QPushButton*>(name)->isEnabled(), name);
        QCOMPARE(window.findChild<QPlainTextEdit*>("txtFile")->toPlainText(), QString());
        QVERIFY(window.findChild<QPlainTextEdit*>("txtNomeSuono")->toPlainText().endsWith("/Campanel.wav"));
    }

    // No show and no startUp: the window's one-second timer runs only when the fake timers fire
    // it.
    void clockShowsEachTick()
    {
        frmTime1 window(m_platform->context());
        auto* label = window.findChild<QLabel*>("Label2");
        m_platform->clock.current = QDateTime(QDate(2026, 12, 13), QTime(7, 5, 9));
        // fireNext returns whether a timer fired, so a window that never started its timer fails
        // here.
        QVERIFY(m_platform->timers.fireNext()); // the window's timer wakes
        QCOMPARE(label->text(), QString("07:05:09"));
        // The clock moves one second, so 07:05:09 becomes 07:05:10 on the next tick.
        m_platform->clock.advance(1);
        QVERIFY(m_platform->timers.fireNext());
        QCOMPARE(label->text(), QString("07:05:10"));
    }

    void contentsOpensTheProgramsHelp()
    {
        frmTime1 window(m_platform->context());
        // Item 0 of the first menu. The help request is recorded by the fake platform, not shown.
        window.menuBar()->actions().first()->menu()->actions().at(0)->trigger();
        QCOMPARE(m_platform->help.requests, QStringList{"Pravent1.hlp"});
    }

    void reduceMinimises()
    {
        frmTime1 window(m_platform->context());
        window.show();
        // A real mouse click on the "R" button, on a window that is shown, so the window manager
        // state can change to minimised.
        QTest::mouseClick(window.findChild<QPushButton*>("cmdRiduci"), Qt::LeftButton);
        QVERIFY(window.windowState() & Qt::WindowMinimized);
    }
};

// The application object is needed for windows, focus and modal dialogs; the moc include serves
// the Q_OBJECT class declared in this file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
