/*
 * Drives a WallpaperFrame placed in a shown host widget against a FakePlatform. Scripted user
 * steps (dialog answers, cancels, check box clicks, removals) are replayed, then the test checks
 * the calls the fake wallpaper recorded, the path shown, the check box state and caption, and any
 * message boxes. init builds a fresh fake and frame before every test function and data row, so
 * recorded calls and queued answers always start empty. The failure tests set the fake's refusal
 * reasons before running their steps. The last test opens the real Linux file dialog with the
 * frame's filter and polls its list to see which files it offers.
 */
#include "FakePlatform.h"
#include "platform/linux/LinuxDialogs.h"
#include "wallpaper/WallpaperFrame.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// One step of a user's session with the frame: "choose:<dialog answer>", "cancel", "click"
// (the check box) or "remove".
using Steps = QStringList;

class TestWallpaperFrame : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakePlatform> m_fake;
    // Owns the frame through Qt parenting, so resetting it destroys the frame too.
    std::unique_ptr<QWidget> m_host;
    // Non-owning; valid only between init and cleanup.
    WallpaperFrame* m_frame = nullptr;

    // Widgets are looked up by object name on every call, so each check reads the frame's current
    // children.
    QCheckBox* position() const { return m_frame->findChild<QCheckBox*>("chkWallPos"); }
    QString fileName() const { return m_frame->findChild<QPlainTextEdit*>("txtFilename")->toPlainText(); }
    void click(const char* name) { QTest::mouseClick(m_frame->findChild<QPushButton*>(name), Qt::LeftButton); }

    // Steps run strictly in order, and each one clicks a real button, so the frame reacts exactly
    // as it would to the mouse.
    void run(const Steps& steps)
    {
        for (const QString& step : steps) {
            // A choose step queues its answer before clicking, so the dialog the click opens gets
            // that answer.
            if (step.startsWith(QLatin1String("choose:"))) {
                // mid(7) drops the seven characters of "choose:", so "choose:/a.bmp" queues
                // "/a.bmp" with its spaces kept; trimming is left to the frame.
                m_fake->dialogs.fileAnswers.append({false, step.mid(7)});
                click("cmdSelezionaWall");
            } else if (step == QLatin1String("cancel")) {
                // Clicks with no answer queued; the rows expect the frame to treat this as a
                // cancel.
                click("cmdSelezionaWall");
            } else if (step == QLatin1String("click")) {
                // The click lands 4 pixels from the left at half height, on the indicator, because
                // the caption starts empty and the box has no text to click.
                QTest::mouseClick(position(), Qt::LeftButton, {}, QPoint(4, position()->height() / 2));
            } else if (step == QLatin1String("remove")) {
                click("cmdNoWall");
            } else {
                // QFAIL leaves only run; the failure is still recorded against the calling test.
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
    }

private slots:
    // Called by QTest before each test function and before each data row.
    void init()
    {
        m_fake = std::make_unique<FakePlatform>();
        m_host = std::make_unique<QWidget>();
        m_host->resize(400, 300);
        // Parented to the host so that the host's reset in cleanup deletes it.
        m_frame = new WallpaperFrame(m_fake->context(), m_host.get());
        // Shown so that simulated mouse clicks are delivered to the frame's buttons.
        m_host->show();
    }

    void cleanup()
    {
        // The host, and so the frame, is destroyed before the fake whose context the frame was
        // given.
        m_host.reset();
        m_fake.reset();
    }

    void atLoadNothingIsShownOrAsked()
    {
        QVERIFY(!position()->isChecked());
        QCOMPARE(position()->text(), QString());
        QCOMPARE(fileName(), QString());
        QVERIFY(m_fake->wallpaper.calls.isEmpty());
    }

    // One accepted and one cancelled choice must produce two identical requests, so nothing from
    // the first choice leaks into the second.
    void theDialogAsksForABitmapEveryTimeAlike()
    {
        run({"choose:/foto/prima.bmp", "cancel"});
        QCOMPARE(m_fake->dialogs.fileRequests.size(), 2);
        for (const OpenFileRequest& request : std::as_const(m_fake->dialogs.fileRequests)) {
            QCOMPARE(request.title, QStringLiteral("Pravento 1.0 - Seleziona sfondo"));
            QVERIFY2(request.filter.startsWith(QLatin1String("BMP Files(*.BMP)|*.BMP|")), qPrintable(request.filter));
            QVERIFY(request.filter.contains(QLatin1String("*.png;*.jpg;*.jpeg;*.webp;*.svg")));
            // Compared against a fixed value, so any change in the dialog options shows up here.
            QCOMPARE(request.flags, 6148);
            QCOMPARE(request.initialName, QString()); // not the file chosen before
        }
    }

    // A user's sessions: each row is a sequence of steps, then what the desktop was told,
    // the path shown and the check box.
    void sessions_data()
    {
        // Each row lists the recorded wallpaper calls in order; every change the rows expect is
        // followed by a "reapply".
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("caption");

        QTest::newRow("choose") << Steps{"choose:/home/anna/foto.bmp"}
                                << QStringList{"picture:/home/anna/foto.bmp", "reapply"} << "/home/anna/foto.bmp"
                                << false << "";
        QTest::newRow("spaces around the name are dropped")
            << Steps{"choose:  /home/anna/il mare.bmp  "} << QStringList{"picture:/home/anna/il mare.bmp", "reapply"}
            << "/home/anna/il mare.bmp" << false << "";
        QTest::newRow("cancel changes nothing")
            << Steps{"choose:/a.bmp", "cancel"} << QStringList{"picture:/a.bmp", "reapply"} << "/a.bmp" << false << "";
        QTest::newRow("a blank name is a cancel") << Steps{"choose:   "} << QStringList{} << "" << false << "";
        QTest::newRow("first click tiles")
            << Steps{"click"} << QStringList{"tiled:1", "reapply"} << "" << true << "Affiancato";
        // Clicking toggles: the first click sends tiled:1, checks the box and sets "Affiancato";
        // the second sends tiled:0, unchecks it and sets "Centrato".
        QTest::newRow("second click centres")
            << Steps{"click", "click"} << QStringList{"tiled:1", "reapply", "tiled:0", "reapply"} << "" << false
            << "Centrato";
        // Removal sends an empty picture, clears the path and leaves the box checked with the
        // caption from the earlier click.
        QTest::newRow("remove empties the path and leaves the box")
            << Steps{"choose:/a.bmp", "click", "remove"}
            << QStringList{"picture:/a.bmp", "reapply", "tiled:1", "reapply", "picture:", "reapply"} << "" << true
            << "Affiancato";
        QTest::newRow("remove before any click leaves no caption")
            << Steps{"remove"} << QStringList{"picture:", "reapply"} << "" << false << "";
        QTest::newRow("choose leaves the box")
            << Steps{"click", "click", "choose:/b.png"}
            << QStringList{"tiled:1", "reapply", "tiled:0", "reapply", "picture:/b.png", "reapply"} << "/b.png" << false
            << "Centrato";
    }

    // Besides the row's expectations, an accepted session must raise no message box at all.
    void sessions()
    {
        QFETCH(Steps, steps);
        QFETCH(QStringList, calls);
        QFETCH(QString, shown);
        QFETCH(bool, checked);
        QFETCH(QString, caption);

        run(steps);
        QCOMPARE(m_fake->wallpaper.calls, calls);
        QCOMPARE(fileName(), shown);
        QCOMPARE(position()->isChecked(), checked);
        QCOMPARE(position()->text(), caption);
        QVERIFY(m_fake->dialogs.boxes.isEmpty());
    }

    // A desktop that does not take the setting is told once per command, with its reason.
    void failuresAreToldOnce_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QString>("failing"); // picture, tiling, reapply, all
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("caption");

        QTest::newRow("choose refused: no path shown")
            << Steps{"choose:/a.bmp"} << "picture" << QStringList{"picture:/a.bmp"} << ""
            << "";
        QTest::newRow("choose stored but not shown")
            << Steps{"choose:/a.bmp"} << "reapply" << QStringList{"picture:/a.bmp", "reapply"} << "/a.bmp"
            << "";
        QTest::newRow("no desktop: choose") << Steps{"choose:/a.bmp"} << "all" << QStringList{"picture:/a.bmp"} << ""
                                            << "";
        QTest::newRow("no desktop: click still re-applies and changes the caption")
            << Steps{"click"} << "all" << QStringList{"tiled:1", "reapply"} << ""
            << "Affiancato";
        QTest::newRow("tiling refused") << Steps{"click"} << "tiling" << QStringList{"tiled:1", "reapply"} << ""
                                        << "Affiancato";
        QTest::newRow("no desktop: remove") << Steps{"remove"} << "all" << QStringList{"picture:"} << ""
                                            << "";
        QTest::newRow("remove not shown") << Steps{"remove"} << "reapply" << QStringList{"picture:", "reapply"} << ""
                                          << "";
    }

    void failuresAreToldOnce()
    {
        QFETCH(Steps, steps);
        QFETCH(QString, failing);
        QFETCH(QStringList, calls);
        QFETCH(QString, shown);
        QFETCH(QString, caption);

        const QString why = QStringLiteral("Il desktop non risponde.");
        FakeWallpaper& w = m_fake->wallpaper;
        // "all" matches every one of the three checks, so picture, tiling and reapply all fail
        // with the same reason.
        if (failing == QLatin1String("picture") || failing == QLatin1String("all"))
            w.pictureFails = why;
        if (failing == QLatin1String("tiling") || failing == QLatin1String("all"))
            w.tilingFails = why;
        if (failing == QLatin1String("reapply") || failing == QLatin1String("all"))
            w.reapplyFails = why;

        run(steps);
        QCOMPARE(w.calls, calls);
        // Exactly one box is expected even when every call fails, so a command reports only one
        // failure.
        QCOMPARE(m_fake->dialogs.boxes.size(), 1);
        const FakeDialogs::Box box = m_fake->dialogs.boxes.first();
        // Style and title are compared with fixed values; the text must carry the fake's reason
        // and the word "sfondo".
        QCOMPARE(box.style, 48);
        QCOMPARE(box.title, QStringLiteral("Pravento 1.0"));
        QVERIFY2(box.text.contains(why), qPrintable(box.text));
        QVERIFY2(box.text.contains(QLatin1String("sfondo")), qPrintable(box.text));
        QCOMPARE(fileName(), shown);
        QCOMPARE(position()->text(), caption);
    }

    // A refused removal must leave the chosen path shown and raise a single box.
    void aRefusedRemovalKeepsThePath()
    {
        run({"choose:/a.bmp"});
        m_fake->wallpaper.pictureFails = QStringLiteral("Bloccato.");
        run({"remove"});
        QCOMPARE(fileName(), QStringLiteral("/a.bmp"));
        QCOMPARE(m_fake->dialogs.boxes.size(), 1);
    }

    // The real dialog with the frame's filter offers bitmaps whatever the case of their
    // extension, and the other pictures under the second entry.
    void theRealDialogOffersBitmapsInAnyCase_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("BMP Files") << 0 << QStringList{"FOTO2.BMP", "Mare.Bmp", "foto.bmp"};
        QTest::newRow("other pictures") << 1 << QStringList{"cielo.JPG", "icona.svg", "prato.png", "sole.webp"};
    }

    // Eight empty files are made, and note.txt matches neither entry, so it must never appear.
    void theRealDialogOffersBitmapsInAnyCase()
    {
        QFETCH(int, entry);
        QFETCH(QStringList, offered);

        QTemporaryDir dir;
        for (const char* name :
             {"foto.bmp", "FOTO2.BMP", "Mare.Bmp", "prato.png", "cielo.JPG", "sole.webp", "icona.svg", "note.txt"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        OpenFileRequest request;
        request.title = QStringLiteral("prova");
        request.filter = WallpaperFrame::PictureFilter;
        request.initialDir = dir.path();

        // The folder is read and filtered as the event loop runs: look until the list shows
        // what it should, or long enough for any loaded machine, then compare what is there.
        offered.sort(Qt::CaseInsensitive);
        QStringList seen;
        bool looked = false;
        bool filterChosen = false;
        QElapsedTimer waited;
        auto* poll = new QTimer(this);
        poll->setInterval(20);
        // The lambda captures locals by reference; this works because openFile runs the dialog's
        // own event loop and only returns after reject.
        connect(poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // On the first tick with a dialog, only the filter is chosen and the clock started;
            // the list is read from the next tick on.
            if (!filterChosen) {
                dialog->selectNameFilter(dialog->nameFilters().value(entry));
                filterChosen = true;
                waited.start();
                return;
            }
            auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            // Returns while the widget-based dialog's list or its model is not there yet, so a
            // later tick tries again.
            if (!list || !list->model())
                return;
            seen.clear();
            const QModelIndex root = list->rootIndex();
            for (int row = 0; row < list->model()->rowCount(root); ++row)
                seen << list->model()->index(row, 0, root).data().toString();
            seen.sort(Qt::CaseInsensitive);
            // Keeps polling until the list matches or 20000 ms have passed since the filter was
            // chosen; then it stops and compares whatever is shown.
            if (seen != offered && waited.elapsed() < 20000)
                return;
            poll->stop();
            looked = true;
            // Rejecting ends the modal loop, so openFile returns a cancelled result.
            dialog->reject();
        });
        poll->start();
        LinuxDialogs dialogs;
        const OpenFileResult result = dialogs.openFile(nullptr, request);
        // Deleted later rather than at once, after its last timeout has been handled.
        poll->deleteLater();
        // Fails if the dialog never appeared or its list was never read.
        QVERIFY(looked);
        QVERIFY(result.cancelled);
        QCOMPARE(seen, offered);
    }
};

// QTEST_MAIN creates the QApplication that the widgets, dialogs and clicks all need.
QTEST_MAIN(TestWallpaperFrame)
#include "tst_wallpaperframe.moc"
