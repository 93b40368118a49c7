/*
 * Checks that the address book, wallpaper, media and about frames lay out their controls as
 * expected: each named control's parent, its geometry in twips converted to pixels, its caption,
 * font, colours, length limits and pictures, and the about window's fixed size, closing rules and
 * picture animation. initTestCase builds all four frames once on one host widget over one fake
 * platform, and the data-driven tests then find controls by object name. The last two tests build
 * their own about window, so the shared one keeps its state.
 */
#include "FakePlatform.h"

#include "addressbook/AddressBookFrame.h"
#include "app/frmAbout.h"
#include "media/MediaFrame.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"
#include "wallpaper/WallpaperFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// The caption or contents a control shows, whatever its kind.
QString textOf(const QWidget* w)
{
    // Tries these properties in this order and returns the first one the widget has. A widget with
    // none of them yields a null string, which equals the empty text the rows expect.
    for (const char* property : {"text", "title", "plainText", "currentText"}) {
        const QVariant value = w->property(property);
        if (value.isValid())
            return value.toString();
    }
    return QString();
}

} // namespace

class TestFrames : public QObject
{
    Q_OBJECT

    FakePlatform platform;
    QWidget host; // stands in for the tab page or the window that holds a frame
    frmAbout* about = nullptr;

    template <typename T = QWidget>
    T* control(const QString& name)
    {
        // Looks under host first, then under the about window, and the first match wins. It is
        // null when neither has the name, and it needs initTestCase to have set `about` before any
        // search.
        for (QObject* root : {static_cast<QObject*>(&host), static_cast<QObject*>(about)}) {
            if (auto* w = root->findChild<T*>(name))
                return w;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // Set before any frame is built, so the frames and every Twips::rect in the expectations
        // use the same scale.
        Twips::setPerPixel(15);
        // layout() compares parents by object name, so this name must match the rows that place a
        // control directly on host.
        host.setObjectName("host");
        // Each frame gets its own Platform value, but all its pointers lead to the same fakes. The
        // frames are owned by host through their parent.
        new AddressBookFrame(platform.context(), &host);
        new WallpaperFrame(platform.context(), &host);
        new MediaFrame(platform.context(), &host);
        // Kept so control() can search it and the about tests can reach it directly.
        about = new frmAbout(platform.context(), &host);
    }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("twips"); // an empty size: the control sizes itself to its text
        QTest::addColumn<QString>("text");

        // Each row is named after its control, so a failure names it. The text defaults to a null
        // string for pictures and panels.
        auto row = [](const char* name, const char* parent, QRect twips, const QString& text = QString()) {
            QTest::newRow(name) << QString(name) << QString(parent) << twips << text;
        };
        // About window
        row("CmdChiudi", "frmAbout", {4896, 3900, 804, 252}, "Chiudi");
        row("SSFrame1", "frmAbout", {156, 72, 5544, 3684}, "Pravento 1.0");
        row("Main", "SSFrame1", {3516, 696, 744, 744});
        row("Image1", "SSFrame1", {4728, 912, 744, 744});
        row("Image2", "SSFrame1", {4752, 588, 744, 744});
        row("Image3", "SSFrame1", {4728, 696, 744, 744});
        row("imgLogo", "SSFrame1", {1284, 2196, 1056, 924});
        // A zero size means layout() checks only the position and that the label sized itself to
        // something.
        row("Label5", "SSFrame1", {3156, 408, 0, 0}, "Per Windows 95");
        row("Label1", "SSFrame1", {228, 588, 1416, 696},
            "Sistema: Windows 95   Genere:   Utility              Anno:      1997");
        row("Label8", "SSFrame1", {228, 1464, 1392, 1548},
            "Per una migliore visualizzazione del programma si consiglia di settare la scheda grafica alla "
            "risoluzione di :             800x600                        Large Font. ");
        row("Label3", "SSFrame1", {216, 3432, 0, 0},
            "Si declina ogni responsabilità per eventuali danni causati da un uso improprio del programma. ");

        // Address book
        row("Frame11", "host", {168, 396, 5520, 3720}, "");
        // One entry per text box, in index order: its place and width, then the index and place of
        // its caption. The label indices skip 4, so box i is not always captioned by lblCampo(i).
        const struct
        {
            int left, top, width, label;
            const char* caption;
            int labelLeft, labelTop;
        } fields[] = {{168, 300, 2868, 0, "Cognome", 168, 144},    {168, 732, 2868, 1, "Nome", 168, 576},
                      {168, 1176, 2868, 2, "Società", 168, 1020},  {168, 1620, 2868, 3, "Indirizzo ", 168, 1464},
                      {168, 2064, 804, 5, "Cod. post.", 168, 1908}, {168, 2508, 2868, 6, "Città", 168, 2352},
                      {168, 2952, 2868, 7, "Nazione", 168, 2796},  {3192, 300, 2112, 8, "Telefono", 3192, 144},
                      {3192, 732, 2112, 9, "Fax", 3192, 576},       {3192, 1176, 2112, 10, "e-Mail", 3204, 1020},
                      {3192, 1620, 2112, 11, "Note", 3216, 1464}};
        // For example, i = 4 gives txtCampo(4) at 168,2064 with width 804, captioned by
        // lblCampo(5) "Cod. post.". Box 10 alone is 696 high and starts with a message instead of
        // empty text.
        for (int i = 0; i < 11; ++i) {
            const auto& f = fields[i];
            const QByteArray box = QString("txtCampo(%1)").arg(i).toUtf8();
            const QByteArray label = QString("lblCampo(%1)").arg(f.label).toUtf8();
            row(box, "Frame11", {f.left, f.top, f.width, i == 10 ? 696 : 252},
                i == 10 ? "Archivio non caricato !\n" : "");
            row(label, "Frame11", {f.labelLeft, f.labelTop, 1332, 192}, f.caption);
        }
        row("sscCreaArc", "Frame11", {3192, 2376, 1224, 528}, "");
        row("sscShowTel", "Frame11", {4500, 2376, 804, 528}, "");
        row("cmdNuovaScheda", "Frame11", {3192, 2952, 252, 252}, "N");
        row("cmdSalvaScheda", "Frame11", {3516, 2952, 252, 252}, "S");
        row("cmdTrovaScheda", "Frame11", {3840, 2952, 252, 252}, "T");
        row("cmdCancellaScheda", "Frame11", {4164, 2952, 252, 252}, "C");
        row("cmdCaricaDb", "Frame11", {4500, 2952, 804, 252}, "Carica db");
        row("cboOrdina", "Frame11", {168, 3264, 2004, 252}, "");
        row("cmdOrdina", "Frame11", {2244, 3264, 804, 252}, "Ordina");
        row("dbNomi", "Frame11", {3192, 3264, 2136, 276}, " ");

        // Wallpaper
        row("Frame6", "host", {168, 396, 2676, 1656}, " Sfondi desk-top");
        row("imgSfondi", "Frame6", {348, 252, 384, 384});
        row("chkWallPos", "Frame6", {948, 336, 1056, 204}, "");
        row("txtFilename", "Frame6", {168, 900, 1992, 564}, "");
        row("cmdSelezionaWall", "Frame6", {2232, 900, 252, 252}, "...");
        row("cmdNoWall", "Frame6", {2232, 1212, 252, 252}, "...");

        // Media
        row("Frame7", "host", {168, 2136, 2676, 1980}, "Media control");
        row("SSPanel3", "Frame7", {168, 288, 1968, 1464});
        row("pctDisegno", "SSPanel3", {216, 216, 1536, 1032}, "");
        row("cmdSelMedia", "Frame7", {2232, 1164, 252, 252}, "...");
        row("cmdStopMedia", "Frame7", {2232, 1488, 252, 252}, "...");
    }
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, twips);
        QFETCH(QString, text);

        QWidget* w = control(name);
        QVERIFY2(w, qPrintable(name));
        // The parent is matched by name, so host and each frame must carry the names the rows use.
        QCOMPARE(w->parentWidget()->objectName(), parent);
        const QRect expected = Twips::rect(twips.x(), twips.y(), twips.width(), twips.height());
        // An empty twips size marks a self-sizing control: only the top-left must match, and any
        // non-zero size passes.
        if (twips.size().isEmpty()) {
            QCOMPARE(w->pos(), expected.topLeft());
            QVERIFY(w->width() > 0 && w->height() > 0);
        } else {
            // Otherwise both the position and the size must equal the converted rectangle exactly.
            QCOMPARE(w->geometry(), expected);
        }
        QCOMPARE(textOf(w), text);
    }

    void look_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("wordWrap");

        QTest::newRow("title") << "SSFrame1" << 13.8 << true << true << false;
        QTest::newRow("Label5") << "Label5" << 7.8 << true << true << false;
        QTest::newRow("Label1") << "Label1" << 6.6 << false << false << true;
        QTest::newRow("Label8") << "Label8" << 6.6 << false << false << true;
        QTest::newRow("Label3") << "Label3" << 6.0 << false << false << false;
        QTest::newRow("Chiudi") << "CmdChiudi" << 6.6 << false << false << false;
        QTest::newRow("order list") << "cboOrdina" << 6.6 << true << false << false;
        QTest::newRow("field") << "txtCampo(3)" << 6.6 << false << false << false;
        QTest::newRow("ellipsis") << "cmdNoWall" << 7.8 << true << false << false;
    }
    void look()
    {
        QFETCH(QString, name);
        QFETCH(double, points);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, wordWrap);

        QWidget* w = control(name);
        QVERIFY(w);
        // Compared as a double, so sizes such as 6.6 must come out exactly as set, not rounded to
        // whole points.
        QCOMPARE(w->font().pointSizeF(), points);
        QCOMPARE(w->font().bold(), bold);
        QCOMPARE(w->font().italic(), italic);
        // Only labels can wrap. For any other widget the expected value must be false.
        auto* label = qobject_cast<QLabel*>(w);
        QCOMPARE(label && label->wordWrap(), wordWrap);
    }

    void lengthsAndColours()
    {
        // Both frames show their captions in the same navy.
        for (const char* frame : {"Frame6", "Frame7"})
            QCOMPARE(control(frame)->palette().color(QPalette::WindowText), QColor("#000080"));
        // Limits for boxes 0 to 9 in order; box 4 allows 5. Box 10 is left out of the length check
        // but still gets the colour check below.
        const int maxLength[] = {28, 28, 28, 28, 5, 28, 28, 20, 20, 28};
        for (int i = 0; i < 10; ++i) {
            auto* box = control<QLineEdit>(QString("txtCampo(%1)").arg(i));
            QVERIFY(box);
            QCOMPARE(box->maxLength(), maxLength[i]);
        }
        for (int i = 0; i < 11; ++i) {
            QWidget* box = control(QString("txtCampo(%1)").arg(i));
            QCOMPARE(box->palette().color(QPalette::Base), QColor("#E0E0E0"));
            QCOMPARE(box->palette().color(QPalette::Text), QColor("#000080"));
        }
        auto* order = control<QComboBox>("cboOrdina");
        QVERIFY(!order->isEditable());
        // The order list starts empty and cannot be typed into.
        QCOMPARE(order->count(), 0);
        QCOMPARE(order->palette().color(QPalette::Button), QColor("#808080"));
        QCOMPARE(order->palette().color(QPalette::ButtonText), QColor("#E0E0E0"));
    }

    void picturesAtLoad_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size"); // pixels
        // Most expected sizes come from the same twips conversion as the layout, so these pictures
        // must be scaled to their controls. The last three rows use fixed pixel sizes instead.
        const QSize icon = Twips::rect(0, 0, 384, 384).size();
        const QSize frame = Twips::rect(0, 0, 744, 744).size();
        QTest::newRow("logo") << "imgLogo" << Twips::rect(0, 0, 1056, 924).size();
        QTest::newRow("Image1") << "Image1" << frame;
        QTest::newRow("Image2") << "Image2" << frame;
        QTest::newRow("Image3") << "Image3" << frame;
        QTest::newRow("monitor") << "imgSfondi" << icon;
        QTest::newRow("bubbles at their own size") << "pctDisegno" << QSize(205, 199);
        QTest::newRow("book") << "sscCreaArc" << QSize(32, 32);
        QTest::newRow("telephone") << "sscShowTel" << QSize(32, 32);
    }
    void picturesAtLoad()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QWidget* w = control(name);
        QVERIFY(w);
        QPixmap picture;
        // Takes the picture according to the widget's kind: a label's pixmap, a PictureBox's
        // image, or a tool button's icon at its icon size. Any other kind leaves it null and fails
        // the next check.
        if (auto* label = qobject_cast<QLabel*>(w))
            picture = label->pixmap();
        else if (auto* box = qobject_cast<PictureBox*>(w))
            picture = QPixmap::fromImage(box->picture());
        else if (auto* button = qobject_cast<QToolButton*>(w))
            picture = button->icon().pixmap(button->iconSize());
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), size);
    }

    void aboutIsAFixedWindowWithoutCloseBox()
    {
        QCOMPARE(about->objectName(), QString("frmAbout"));
        QCOMPARE(about->windowTitle(), QString("About "));
        // The window must have a fixed size: the minimum and maximum are both 5856 x 4500 twips.
        QCOMPARE(about->minimumSize(), Twips::rect(0, 0, 5856, 4500).size());
        QCOMPARE(about->maximumSize(), about->minimumSize());
        const Qt::WindowFlags flags = about->windowFlags();
        // With CustomizeWindowHint the title bar shows only the hints that are set, so lacking all
        // four below leaves no close, menu, minimise or maximise box.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        for (Qt::WindowType hint : {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint,
                                    Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
            QVERIFY(!flags.testFlag(hint));
    }

    void aboutClosesOnlyWithChiudi()
    {
        frmAbout window(platform.context());
        window.show();
        // close() on a shown window goes through its close event, and false means the window
        // refused it.
        QVERIFY(!window.close()); // the title bar's close request
        QCloseEvent closing;
        QApplication::sendEvent(&window, &closing);
        QVERIFY(!closing.isAccepted());
        // Escape, which by default rejects a dialog, must leave it open too.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.isVisible());

        // Only Chiudi hides the window, and it does so as Accepted.
        QTest::mouseClick(window.findChild<QPushButton*>("CmdChiudi"), Qt::LeftButton);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Accepted));
    }

    void aboutAnimatesOneTwoThree()
    {
        frmAbout window(platform.context());
        auto* timer = window.findChild<QTimer*>("TimerAvvio");
        QVERIFY(timer);
        // The animation runs on a real QTimer, not the fake timers, so the ticks below take real
        // time.
        QCOMPARE(timer->interval(), 650);
        // A frame counts as shown when the window reports it, that frame's label stays hidden, and
        // Main displays the same picture pixel for pixel.
        auto shows = [&](int frame) {
            auto* main = window.findChild<QLabel*>("Main");
            auto* image = window.findChild<QLabel*>(QString("Image%1").arg(frame));
            return window.currentFrame() == frame && image->isHidden()
                && main->pixmap().toImage() == image->pixmap().toImage();
        };

        auto picture = [&](int frame) {
            return window.findChild<QLabel*>(QString("Image%1").arg(frame))->pixmap().toImage();
        };
        // The three pictures must differ, otherwise shows() could not tell the frames apart.
        QVERIFY(picture(1) != picture(2) && picture(2) != picture(3) && picture(3) != picture(1));

        window.show();
        QVERIFY(timer->isActive());
        QVERIFY(shows(1));
        QSignalSpy ticks(timer, &QTimer::timeout);
        // Each tick moves one step through the cycle 1, 2, 3 and back to 1. Each wait allows up to
        // 2 s for the 650 ms timer.
        for (int frame : {2, 3, 1, 2}) {
            QVERIFY(ticks.wait(2000));
            QVERIFY2(shows(frame), qPrintable(QString("frame %1").arg(frame)));
        }

        // Closed and shown again, it starts over from the first picture.
        QTest::mouseClick(window.findChild<QPushButton*>("CmdChiudi"), Qt::LeftButton);
        // Clicking Chiudi also stops the timer.
        QVERIFY(!timer->isActive());
        window.show();
        QVERIFY(shows(1));
    }
};

// Creates the QApplication that the widgets need and runs each private slot as a test, the
// data-driven ones once per row.
QTEST_MAIN(TestFrames)
#include "tst_frames.moc"
