#include "ExactNames.h"
#include "FakePlatform.h"
#include "SoundCheck.h"
#include "TestFiles.h"

#include "media/MediaFrame.h"
#include "media/RandomDots.h"
#include "media/frmMshow.h"
#include "platform/MMControl.h"
#include "platform/linux/QtMediaEngines.h"
#include "ui/ImageBox.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QBuffer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using SoundCheck::SinkRecorder;

// The media frame and its viewer driven as the user does: the buttons, the file dialog
// answered by the double, pictures shown and closed, sounds and videos played for real.
class TestMshow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FakePlatform m_platform;
    // Sounds and videos are played for real, into the test sound server.
    QtMediaEngines m_engines;
    QWidget* m_host = nullptr;
    MediaFrame* m_frame = nullptr;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString bitmap(const QString& name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(qRgb(10, 200, 30));
        const QString file = path(name);
        image.save(file, "BMP");
        return file;
    }
    QString tone(int ms)
    {
        const QString file = path(QStringLiteral("tono%1.wav").arg(ms));
        if (!QFile::exists(file))
            SoundCheck::writeToneWav(file, ms);
        return file;
    }
    void answer(const QString& file) { m_platform.dialogs.fileAnswers.append({false, file}); }
    void click(const char* name)
    {
        auto* button = m_frame->findChild<QPushButton*>(name);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Each picture is closed as soon as it shows; `shown` gets its size.
    void closeWhenShown(QSize& shown)
    {
        connect(viewer(), &frmMshow::pictureShown, this, [this, &shown] {
            shown = viewer()->imgOne()->size();
            QTimer::singleShot(0, viewer(), &QWidget::close);
        });
    }
    PictureBox* drawing() const { return m_frame->pctDisegno(); }
    frmMshow* viewer() const { return m_frame->viewerIfMade(); }
    QImage loadTimeSurface() const
    {
        PictureBox fresh;
        fresh.resize(drawing()->size());
        fresh.setPicture(drawing()->picture());
        return fresh.surface();
    }

private slots:
    void cleanupTestCase() { ExactNames::removeNamesNotText(QFile::encodeName(m_dir.path())); }

    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Twips::setPerPixel(15);
    }

    void init()
    {
        m_platform.dialogs = FakeDialogs();
        m_platform.metafiles.requests.clear();
        m_platform.metafiles.answer.reset();
        m_platform.metafiles.held = false;
        m_platform.metafiles.cancels = 0;
        m_host = new QWidget;
        Platform platform = m_platform.context();
        platform.media = &m_engines;
        m_frame = new MediaFrame(platform, m_host);
        m_host->show();
    }

    void cleanup()
    {
        delete m_host;
        m_host = nullptr;
        m_frame = nullptr;
    }

    void theDialogAsksForAMediaFile()
    {
        QVERIFY(!viewer()); // the viewer is made on first use
        click("cmdSelMedia");
        QVERIFY(viewer() && viewer()->isLoaded() && !viewer()->isVisible());
        QTRY_COMPARE(m_platform.dialogs.fileRequests.size(), 1);
        const OpenFileRequest& r = m_platform.dialogs.fileRequests[0];
        QCOMPARE(r.title, QString("Pravento 1.0 - Seleziona file"));
        QCOMPARE(r.filter, QString("Files(*.bmp;*.ico;*.wmf;*.wav)|*.bmp;*.ico;*.wmf;*.wav"));
        QCOMPARE(r.flags, 4);
        // Cancelled: the viewer goes, nothing else happens.
        QVERIFY(!viewer()->isLoaded());
        QVERIFY(m_platform.dialogs.boxes.isEmpty());
    }

    // A picture is shown modal, at its own size in a window at least 2500 twips wide; closing
    // it brings the dialog back.
    void pictureShownThenDialogAgain_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSize>("inner"); // the window's inner size, pixels; 0 wide: 2500 twips in all
        QTest::newRow("narrow bitmap") << "stretta.bmp" << QSize(20, 10) << QSize(0, 10);
        QTest::newRow("wide bitmap, name in capitals") << "LARGA.BMP" << QSize(300, 50) << QSize(300, 50);
        QTest::newRow("metafile") << "disegno.WmF" << QSize(240, 120) << QSize(240, 120);
    }
    void pictureShownThenDialogAgain()
    {
        QFETCH(QString, name);
        QFETCH(QSize, pixels);
        QFETCH(QSize, inner);
        QString file;
        if (name.endsWith("WmF")) {
            file = path(name);
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(40, '\0')); // a metafile's key
            f.close();
            QImage drawn(pixels, QImage::Format_ARGB32);
            drawn.fill(Qt::red);
            m_platform.metafiles.answer = RenderedMetafile{drawn,
                                                           QSizeF(pixels.width() * 15.0, pixels.height() * 15.0)};
        } else {
            file = bitmap(name, pixels);
        }
        answer(file);
        click("cmdSelMedia");
        QVERIFY(viewer());

        QSize shownSize, imageSize, frame;
        QPoint shownAt, imageAt;
        bool modal = false;
        QString title;
        QColor back;
        connect(viewer(), &frmMshow::pictureShown, this, [&] {
            frmMshow* v = viewer();
            shownSize = v->size();
            frame = v->frameGeometry().size() - v->size();
            shownAt = v->pos();
            modal = v->isModal() && v->isVisible();
            title = v->windowTitle();
            back = v->palette().color(QPalette::Window);
            imageSize = v->imgOne()->size();
            imageAt = v->imgOne()->pos();
            QTimer::singleShot(0, v, &QWidget::close);
        });
        QTRY_COMPARE(m_platform.dialogs.fileRequests.size(), 2);
        QVERIFY(m_platform.dialogs.boxes.isEmpty());
        QVERIFY(modal);
        QCOMPARE(title, QString("Pravento 1.0"));
        QCOMPARE(back, QColor("#C0C0C0"));
        if (inner.width() == 0)
            inner.setWidth(Twips::toPixels(2500) - frame.width());
        QCOMPARE(shownSize, inner);
        QCOMPARE(imageSize, pixels);
        QCOMPARE(imageAt, QPoint(0, 0));
        // Placed at a fifth of the screen (12000 x 9000 twips) from the top-left corner.
        QCOMPARE(shownAt, QPoint(2400 / 15, 1800 / 15));
        if (name.endsWith("WmF")) {
            QCOMPARE(m_platform.metafiles.requests.size(), 1);
            QCOMPARE(m_platform.metafiles.requests[0].dpiX, 96.0);
        }
        // The second dialog was cancelled: the viewer is unloaded.
        QVERIFY(!viewer()->isLoaded());
        QVERIFY(!viewer()->isVisible());
    }

    void pictureThatDoesNotLoad_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("noise") << QByteArray(3000, '\x42');
        QTest::newRow("metafile the helper cannot draw") << QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(40, '\0');
    }
    void pictureThatDoesNotLoad()
    {
        QFETCH(QByteArray, content);
        const QString file = path("rotta.bmp");
        QVERIFY(writeFile(file, content));
        answer(file);
        click("cmdSelMedia");
        QTRY_COMPARE(m_platform.dialogs.fileRequests.size(), 2);
        QCOMPARE(m_platform.dialogs.boxes.size(), 1);
        QCOMPARE(m_platform.dialogs.boxes[0].text, "File non trovato: " + file);
        QCOMPARE(m_platform.dialogs.boxes[0].title, QString("Orlavi 1.0"));
        QCOMPARE(m_platform.dialogs.boxes[0].style, 48);
    }

    // A picture whose name is not valid text is shown: the dialog's exact bytes are opened.
    void pictureNamedByBytesThatAreNotText()
    {
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(qRgb(200, 40, 40));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        const QByteArray exact = ExactNames::join(m_dir.path(), "foto non\xFFutf8.bmp");
        QVERIFY(ExactNames::write(exact, bytes));
        m_platform.dialogs.fileAnswers.append({false, QFile::decodeName(exact), exact});
        click("cmdSelMedia");
        QVERIFY(viewer());
        QSize shown;
        closeWhenShown(shown);
        QTRY_COMPARE(m_platform.dialogs.fileRequests.size(), 2);
        QVERIFY2(m_platform.dialogs.boxes.isEmpty(), qPrintable(m_platform.dialogs.boxes.value(0).text));
        QCOMPARE(shown, QSize(30, 20));
    }

    // A metafile is drawn while the windows keep running: timers fire, the pointer waits, and
    // a box that can cancel the drawing comes up; the picture shows when the drawing is done.
    // A metafile larger than the screen's room for the window is asked for at that size.
    void metafileDrawnWhileTheWindowsRun()
    {
        const QString file = path("lento.wmf");
        QVERIFY(writeFile(file, QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(40, '\0')));
        QImage drawn(200, 100, QImage::Format_ARGB32);
        drawn.fill(Qt::blue);
        m_platform.metafiles.answer = RenderedMetafile{drawn, QSizeF(3000, 1500)};
        m_platform.metafiles.held = true;
        answer(file);

        // Ten turns of a timer of the test's own while the drawing goes on, then the box's time.
        int ticksWhileDrawing = 0;
        bool waitPointer = false, boxUp = false, boxEarly = false, answered = false;
        QTimer meanwhile;
        meanwhile.setInterval(20);
        connect(&meanwhile, &QTimer::timeout, this, [&] {
            if (answered || m_platform.metafiles.requests.isEmpty())
                return;
            ++ticksWhileDrawing;
            waitPointer = QGuiApplication::overrideCursor()
                          && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            const bool shown = box && box->objectName() == "dlgDisegno" && box->isVisible();
            if (ticksWhileDrawing < 10) {
                boxEarly = boxEarly || shown;
                return;
            }
            if (ticksWhileDrawing == 10)
                m_platform.timers.advance(frmMshow::CancelBoxAfterMs);
            if (shown) {
                boxUp = true;
                answered = true;
                m_platform.metafiles.answerHeld();
            }
        });
        meanwhile.start();
        click("cmdSelMedia");
        QVERIFY(viewer());
        QSize shown;
        closeWhenShown(shown);
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.dialogs.fileRequests.size(), 2, 15000);
        QVERIFY(boxUp);
        QVERIFY(!boxEarly);
        QVERIFY2(ticksWhileDrawing >= 10, qPrintable(QString::number(ticksWhileDrawing)));
        QVERIFY(waitPointer);
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(shown, QSize(200, 100));
        QVERIFY(m_platform.dialogs.boxes.isEmpty());
        // The screen is 800 x 600 pixels and the window's corner at (160, 120).
        QCOMPARE(m_platform.metafiles.requests.size(), 1);
        QCOMPARE(m_platform.metafiles.requests[0].fitWithin, QSize(640, 480));
        QVERIFY(m_platform.metafiles.requests[0].content.startsWith("\xD7\xCD\xC6\x9A"));
    }

    // "Annulla" in the box stops the drawing: no picture, no message, the dialog comes back.
    void metafileDrawingCancelled()
    {
        const QString file = path("lentissimo.wmf");
        QVERIFY(writeFile(file, QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(40, '\0')));
        m_platform.metafiles.held = true;
        answer(file);
        bool clicked = false;
        QTimer meanwhile;
        meanwhile.setInterval(20);
        connect(&meanwhile, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!clicked && !m_platform.metafiles.requests.isEmpty())
                m_platform.timers.advance(frmMshow::CancelBoxAfterMs); // the box's time has come
            if (clicked || !box || !box->isVisible())
                return;
            clicked = true;
            auto* cancel = box->findChild<QPushButton*>();
            QVERIFY(cancel);
            QCOMPARE(cancel->text(), QString("Annulla"));
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        meanwhile.start();
        click("cmdSelMedia");
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.dialogs.fileRequests.size(), 2, 15000);
        QVERIFY(clicked);
        QCOMPARE(m_platform.metafiles.cancels, 1);
        QVERIFY(m_platform.dialogs.boxes.isEmpty());
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(!viewer()->isLoaded()); // the second dialog was cancelled
    }

    // A name of no known kind ends the loop: no second dialog, the viewer stays loaded, hidden.
    void otherNamesEndTheLoop()
    {
        answer(path("leggimi.txt"));
        click("cmdSelMedia");
        QTRY_COMPARE(m_platform.dialogs.fileRequests.size(), 1);
        QTest::qWait(300);
        QCOMPARE(m_platform.dialogs.fileRequests.size(), 1);
        QVERIFY(viewer()->isLoaded() && !viewer()->isVisible());
        QVERIFY(!viewer()->tmrOne()->isActive());
        QVERIFY(m_platform.dialogs.boxes.isEmpty());
    }

    // Each tick draws the next dot of the fixed sequence: a filled circle of the dot's
    // diameter in its palette colour, at its place in twips, kept on the drawing's surface.
    void dotsDrawnOnTheSurface()
    {
        m_frame->AvviaSelezioneMedia();
        QTRY_COMPARE(m_platform.dialogs.fileRequests.size(), 1); // cancelled
        RandomDots expected;
        const double w = drawing()->scaleWidth(), h = drawing()->scaleHeight();
        QCOMPARE(w, Twips::fromPixels(drawing()->surface().width()));
        for (int i = 0; i < 30; ++i) {
            viewer()->tmrDisegnoCas_Timer();
            const RandomDots::Dot dot = expected.nextDot(w, h);
            const QColor colour = RandomDots::colour(dot.colour);
            QCOMPARE(drawing()->point(dot.x, dot.y), colour);
            QCOMPARE(drawing()->drawWidth(), dot.width);
            // A circle: filled to just inside its radius, nothing drawn well outside it (where
            // the background is not that colour already).
            const double r = dot.width / 2.0;
            if (dot.width >= 6) {
                for (const QPointF& d : {QPointF(r - 2, 0), QPointF(0, r - 2), QPointF(-(r - 2), 0),
                                         QPointF(0, -(r - 2)), QPointF((r - 2) * 0.7, (r - 2) * 0.7)}) {
                    const QColor c = drawing()->point(dot.x + d.x() * 15, dot.y + d.y() * 15);
                    if (c.isValid())
                        QCOMPARE(c, colour);
                }
            }
        }
        // Clearing shows the load-time picture again.
        drawing()->cls();
        QCOMPARE(drawing()->surface(), loadTimeSurface());
    }

    // A sound plays while dots appear; when it ends the device is closed and the dialog comes
    // back, dots still coming; cancelling it clears the drawing and stops everything.
    void soundPlaysWithDotsThenDialogAgain()
    {
        const QString noServer = SinkRecorder::unavailable();
        SinkRecorder rec(path("suono.raw"));
        const bool recording = noServer.isEmpty() && rec.start();
        const QImage before = drawing()->surface();
        answer(tone(800));
        click("cmdSelMedia");
        QTRY_VERIFY(viewer() && viewer()->tmrDisegnoCas()->isActive());
        QCOMPARE(viewer()->mciOne()->FileName(), tone(800));
        QTRY_VERIFY(drawing()->surface() != before);
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.dialogs.fileRequests.size(), 2, 15000);
        QVERIFY(!viewer()->isLoaded());
        QVERIFY(!viewer()->tmrDisegnoCas()->isActive());
        QCOMPARE(drawing()->surface(), loadTimeSurface());
        if (recording) {
            const QList<SoundCheck::Burst> bursts = rec.stop();
            QVERIFY2(bursts.size() == 1 && bursts[0].lengthMs > 500, qPrintable(SoundCheck::describe(bursts)));
        }
    }

    // A sound whose name is not valid text is played: the player reaches the very file.
    void soundNamedByBytesThatAreNotTextPlays()
    {
        const QString noServer = SinkRecorder::unavailable();
        if (!noServer.isEmpty())
            QSKIP(qPrintable(noServer));
        SinkRecorder rec(path("nontesto.raw"));
        QVERIFY(rec.start());
        const QByteArray exact = ExactNames::join(m_dir.path(), "suono non\xFFutf8.wav");
        QVERIFY(ExactNames::write(exact, ExactNames::read(QFile::encodeName(tone(800)))));
        m_platform.dialogs.fileAnswers.append({false, QFile::decodeName(exact), exact});
        click("cmdSelMedia");
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.dialogs.fileRequests.size(), 2, 15000);
        const QList<SoundCheck::Burst> bursts = rec.stop();
        QVERIFY2(bursts.size() == 1 && bursts[0].lengthMs > 500, qPrintable(SoundCheck::describe(bursts)));
    }

    // An .avi typed into the dialog is played like a sound, its pictures in a window of their own.
    void videoTypedByHandPlays()
    {
        const QString avi = path("film.avi");
        QVERIFY(SoundCheck::writeToneAvi(avi, 1000));
        answer(avi);
        click("cmdSelMedia");
        QTRY_VERIFY(viewer() && viewer()->tmrDisegnoCas()->isActive());
        const auto videoShown = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QVideoWidget") && w->isVisible())
                    return true;
            return false;
        };
        QTRY_VERIFY(videoShown());
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.dialogs.fileRequests.size(), 2, 15000);
        QVERIFY(!viewer()->isLoaded());
    }

    // Cancelling a dialog opened while dots are being drawn removes the dots and stops the
    // drawing and the sound.
    void cancelWhileDotsAreDrawn()
    {
        answer(tone(4000));
        click("cmdSelMedia");
        QTRY_VERIFY(viewer() && viewer()->tmrDisegnoCas()->isActive());
        const QImage clean = loadTimeSurface();
        QTRY_VERIFY(drawing()->surface() != clean);
        click("cmdSelMedia"); // the dialog double cancels
        QTRY_COMPARE(m_platform.dialogs.fileRequests.size(), 2);
        QVERIFY(!viewer()->isLoaded());
        QCOMPARE(drawing()->surface(), clean);
        QTest::qWait(350);
        QCOMPARE(drawing()->surface(), clean);
        QCOMPARE(m_platform.dialogs.fileRequests.size(), 2);
    }

    // The stop button closes the device. With nothing playing it does nothing visible; during
    // a play the sound stops, and as this device reports the end of a play that "close" cuts
    // short, the dialog comes back.
    void stopButton()
    {
        click("cmdStopMedia");
        QVERIFY(viewer() && viewer()->isLoaded() && !viewer()->isVisible());
        QTest::qWait(100);
        QVERIFY(m_platform.dialogs.boxes.isEmpty() && m_platform.dialogs.fileRequests.isEmpty());

        // A sound that cannot reach a sound server ends at once, before it can be stopped.
        const QString noServer = SinkRecorder::unavailable();
        if (!noServer.isEmpty())
            QSKIP(qPrintable(noServer));
        SinkRecorder rec(path("stop.raw"));
        QVERIFY(rec.start());
        answer(tone(4000));
        m_frame->AvviaSelezioneMedia();
        QTRY_VERIFY(viewer()->tmrDisegnoCas()->isActive());
        QTest::qWait(500);
        QCOMPARE(m_platform.dialogs.fileRequests.size(), 1);
        click("cmdStopMedia");
        QTRY_COMPARE(m_platform.dialogs.fileRequests.size(), 2);
        const QList<SoundCheck::Burst> bursts = rec.stop();
        QVERIFY2(bursts.size() == 1 && bursts[0].lengthMs < 2500, qPrintable(SoundCheck::describe(bursts)));
    }
};

QTEST_MAIN(TestMshow)
#include "tst_mshow.moc"
