#include "Controls.h"
#include "FakePlatform.h"

#include "app/frmTime1.h"
#include "app/TabControl.h"
#include "ui/Twips.h"
#include "ui/WindowPlacement.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenuBar>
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
    whenModal([whileOpen](QWidget* about) {
        QCOMPARE(about->objectName(), QString("frmAbout"));
        if (whileOpen)
            whileOpen();
        about->findChild<QPushButton*>("CmdChiudi")->click();
    });
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakePlatform> m_platform;

private slots:
    void init() { m_platform = std::make_unique<FakePlatform>(); }

    void windowFrame()
    {
        frmTime1 window(m_platform->context());
        QCOMPARE(window.windowTitle(), QString("Pravento 1.0"));
        QCOMPARE(window.centralWidget()->size(), QSize(Twips::toPixels(5868), Twips::toPixels(5328)));
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(window.minimumSize(), window.maximumSize()); // the user cannot resize it
        auto* tabs = window.findChild<TabControl*>("SSTab1");
        QCOMPARE(tabs->tabBar()->count(), 3);
        QCOMPARE(tabs->tabBar()->tabText(0), QString("Sistema "));
        QCOMPARE(tabs->tabBar()->tabText(2), QString("Altre Utility"));
        QCOMPARE(tabs->currentIndex(), 0);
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
        QTest::newRow("800x600") << QSizeF(12000, 9000) << QSizeF(6000, 6000) << QPoint(3000, 1500);
        QTest::newRow("odd difference truncated") << QSizeF(12001, 9003) << QSizeF(6000, 6000) << QPoint(3000, 1501);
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
        const QString before = QDir::currentPath();
        QDir::setCurrent(start.path());
        frmTime1 window(m_platform->context());
        closeAboutWhenShown();
        window.startUp();
        QCOMPARE(window.directoryAvvio(), QDir::currentPath());
        auto* tabs = window.findChild<TabControl*>("SSTab1");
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
        QTest::newRow("system labels keep") << QStringList{"cmdSysInfo", "lblNumColori"}
                                            << "Informazioni dettagliate Sistema";
        QTest::newRow("address book button") << QStringList{"cmdCaricaDb"} << "Carica archivio";
    }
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
            moveOver(name == "SSTab1" ? static_cast<QWidget*>(window.findChild<TabControl*>()->tabBar()) : w);
        }
        QCOMPARE(line->text(), expected);
    }

    void aboutLiesOnTheMainWindowsCorner()
    {
        frmTime1 window(m_platform->context());
        QPoint aboutAt;
        closeAboutWhenShown([&] { aboutAt = QApplication::activeModalWidget()->pos(); });
        window.startUp();
        QCOMPARE(aboutAt, window.pos());

        window.move(window.pos() + QPoint(37, 21)); // the user moved the main window
        closeAboutWhenShown([&] { aboutAt = QApplication::activeModalWidget()->pos(); });
        window.menuBar()->actions().first()->menu()->actions().at(2)->trigger();
        QCOMPARE(aboutAt, window.pos());
    }

    void systemInformationWaitsForTheAboutWindow()
    {
        frmTime1 window(m_platform->context());
        QStringList whileOpen;
        const QStringList names{"LblWinVersion", "lblRisoluzione", "lblNumColori", "LblDiskSpace"};
        closeAboutWhenShown([&] {
            for (const QString& name : names)
                whileOpen << window.findChild<QLabel*>(name)->text();
        });
        window.startUp();
        QCOMPARE(whileOpen, (QStringList{"Versione", "Label8", "Label8", "Label1"}));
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

    void clockShowsEachTick()
    {
        frmTime1 window(m_platform->context());
        m_platform->clock.current = QDateTime(QDate(2026, 12, 13), QTime(7, 5, 9));
        QTRY_COMPARE_WITH_TIMEOUT(window.findChild<QLabel*>("Label2")->text(), QString("07:05:09"), 30000);
    }

    void contentsOpensTheProgramsHelp()
    {
        frmTime1 window(m_platform->context());
        window.menuBar()->actions().first()->menu()->actions().at(0)->trigger();
        QCOMPARE(m_platform->help.requests, QStringList{"Pravent1.hlp"});
    }

    void reduceMinimises()
    {
        frmTime1 window(m_platform->context());
        window.show();
        QTest::mouseClick(window.findChild<QPushButton*>("cmdRiduci"), Qt::LeftButton);
        QVERIFY(window.windowState() & Qt::WindowMinimized);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
