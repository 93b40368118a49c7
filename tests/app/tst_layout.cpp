/*
 * Checks, for each control listed of the main window and the About window, its parent, its place
 * and size given in twips, its text at load, and for some controls their font, colours, length
 * limits and the picture shown at load. init builds a fresh FakePlatform and both windows before
 * each test function, and cleanup destroys them. Geometry rows run through a shared lambda into
 * layout_data, and layout converts each twips box at the scale set in init. The other checks fetch
 * controls by window and object name through find.
 */
#include "Controls.h"
#include "FakePlatform.h"

#include "addressbook/FieldLimit.h"
#include "app/frmAbout.h"
#include "app/frmTime1.h"
#include "ui/Controls.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <memory>

// Where every control of the main window and the About window stands, what it says at load,
// and how it looks. Each window is built as the program builds it, before start-up runs.
class TestLayout : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakePlatform> m_platform;
    // Built from the same platform context as m_about. Released in cleanup before the platform
    // that supplied that context.
    std::unique_ptr<frmTime1> m_main;
    std::unique_ptr<frmAbout> m_about;

    // `window` is "frmTime1" or "frmAbout": names such as Label8 stand in both.
    QWidget* find(const QString& window, const QString& name)
    {
        // The cast gives both branches of the conditional the type QWidget*. Any window string
        // other than "frmAbout" searches the main window.
        return control(window == "frmAbout" ? static_cast<QWidget*>(m_about.get()) : m_main.get(), name);
    }

private slots:
    void init()
    {
        // Set before the windows are built, so their twips geometry and the expected boxes in
        // layout convert at one scale. At 15 twips a pixel, for example, 345 is 23 pixels.
        Twips::setPerPixel(15);
        m_platform = std::make_unique<FakePlatform>();
        // Neither window is shown and startUp is not called, so every check sees the state right
        // after construction.
        m_main = std::make_unique<frmTime1>(m_platform->context());
        m_about = std::make_unique<frmAbout>(m_platform->context());
    }
    void cleanup()
    {
        // Reverse order of creation, so neither window outlives the platform whose context it
        // holds.
        m_about.reset();
        m_main.reset();
        m_platform.reset();
    }

    void layout_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("twips");  // an empty size: the control sizes itself to its text
        QTest::addColumn<QString>("text"); // null: not compared

        // Captured by reference in the lambda, so the reassignment further down moves every later
        // row to frmAbout.
        QString window = "frmTime1";
        // The default text is an empty, non-null string, so a row that gives no text still
        // requires empty text. Only an explicit QString() skips the comparison.
        auto row = [&window](const QString& name, const char* parent, QRect twips, const QString& text = QString("")) {
            // Tags read as "window/name", for example "frmTime1/SSTab1". The prefix keeps tags
            // distinct for names present in both windows, such as Label8.
            QTest::addRow("%s/%s", qPrintable(window), qPrintable(name))
                << window << name << QString(parent) << twips << text;
        };

        // The window's two parts: the tabs and the panel below them.
        row("SSTab1", "client", {0, 0, 5868, 4320});
        // Starts at y 4320, where SSTab1 ends (0 + 4320), and its right edge 24 + 5844 = 5868
        // matches the tab control's width.
        row("SSPanel2", "client", {24, 4320, 5844, 996});
        row("Frame5", "SSPanel2", {168, 108, 5496, 684});
        row("cmdRiduci", "Frame5", {180, 252, 252, 252}, "R");
        row("lblFumetto", "Frame5", {504, 252, 4476, 252});
        row("cmdChiudi", "Frame5", {5052, 252, 252, 252}, "E");

        // "Sistema ": time settings. Their places are whole pixels of 15 twips.
        row("Frame4", "tab0", {168, 396, 2676, 2040}, "Impostazioni orario");
        row("SSPanel1", "Frame4", {135, 270, 1665, 1590});
        row("Label1(0)", "SSPanel1", {345, 120, 930, 150}, "Ora di sistema");
        row("Label2", "SSPanel1", {285, 270, 1080, 150}, "00:00:00");
        row("Label1(1)", "SSPanel1", {210, 510, 720, 150}, "Imposta ora");
        row("Label3", "SSPanel1", {210, 690, 945, 255}, "         :     :    ");
        // The three boxes step right by 210 twips: x is 390, 600 and 810, all on the same row at y
        // 735.
        for (int i = 0; i < 3; ++i)
            row(QString("txtImpostaora(%1)").arg(i), "SSPanel1", {390 + 210 * i, 735, 150, 150}, "00");
        row("vscImpostaora", "SSPanel1", {1230, 690, 210, 255});
        row("Label1(2)", "SSPanel1", {210, 930, 990, 150}, "Imposta allarme");
        row("Label4", "SSPanel1", {210, 1110, 945, 255}, "         :     :");
        for (int i = 0; i < 3; ++i)
            row(QString("txtImpostallarme(%1)").arg(i), "SSPanel1", {390 + 210 * i, 1155, 150, 150}, "00");
        row("vscImpostallarme", "SSPanel1", {1230, 1110, 210, 255});
        row("cmdCambiaOra", "Frame4", {1830, 1185, 645, 645}, "Cambia");
        row("imgOrologio", "Frame4", {1950, 540, 390, 390});

        // The alarm.
        row("Frame1", "tab0", {168, 2508, 2676, 1608}, "Allarme");
        row("Frame2", "Frame1", {180, 216, 1116, 540}, "Stato");
        row("OptAlarm(1)", "Frame2", {45, 210, 492, 180}, "on");
        row("OptAlarm(0)", "Frame2", {564, 216, 480, 180}, "off");
        row("Frame3", "Frame1", {1368, 216, 1116, 540}, "Modo");
        row("optModo(0)", "Frame3", {45, 225, 408, 156}, "c.");
        row("optModo(1)", "Frame3", {540, 228, 408, 156}, "i.");
        row("txtNomeSuono", "Frame1", {168, 828, 1992, 564}, "");
        row("cmdSelezionaSuono", "Frame1", {2232, 828, 252, 252}, "...");
        row("cmdProvaSuono", "Frame1", {2232, 1140, 252, 252}, "...");

        // System date, system information, disk space.
        row("Frame8", "tab0", {3000, 396, 2676, 768}, "Data di sistema");
        row("Frame10", "tab0", {3000, 1248, 2676, 1188}, "Informazioni sistema");
        // A {0, 0} size marks a self-sizing label: layout then checks only its top-left and, for a
        // QLabel, that its size equals its size hint.
        row("LblWinVersion", "Frame10", {156, 288, 0, 0}, "Versione");
        row("Label6", "Frame10", {156, 492, 0, 0}, "Risoluzione:");
        row("lblRisoluzione", "Frame10", {1020, 492, 0, 0}, "Label8");
        row("Label7", "Frame10", {168, 708, 0, 0}, "Colori:");
        row("lblNumColori", "Frame10", {660, 708, 0, 0}, "Label8");
        row("cmdSysInfo", "Frame10", {2232, 396, 252, 252}, "...");
        row("cmdAggiornaInf", "Frame10", {2232, 708, 252, 252}, "...");
        row("Frame9", "tab0", {3000, 2508, 2676, 1608}, "Spazio disco");
        row("LblDiskSpace", "Frame9", {156, 312, 0, 0}, "Label1");
        row("Drive1", "Frame9", {168, 1116, 2004, 252}, QString()); // the volumes are the machine's
        row("cmdAggiornaDRV", "Frame9", {2244, 1116, 252, 252}, "...");

        // "Rubrica": the address book.
        row("Frame11", "tab1", {168, 396, 5520, 3720}, "");
        // Each entry pairs txtCampo(i) with lblCampo(label). The label indices skip 4, so the
        // eleven text boxes map onto labels 0–3 and 5–11, and lblCampo(4) gets no row.
        const struct
        {
            int left, top, width, label;
            const char* caption;
            int labelLeft, labelTop;
        } fields[] = {{168, 300, 2868, 0, "Cognome", 168, 144},     {168, 732, 2868, 1, "Nome", 168, 576},
                      {168, 1176, 2868, 2, "Società", 168, 1020},   {168, 1620, 2868, 3, "Indirizzo ", 168, 1464},
                      {168, 2064, 804, 5, "Cod. post.", 168, 1908}, {168, 2508, 2868, 6, "Città", 168, 2352},
                      {168, 2952, 2868, 7, "Nazione", 168, 2796},   {3192, 300, 2112, 8, "Telefono", 3192, 144},
                      {3192, 732, 2112, 9, "Fax", 3192, 576},       {3192, 1176, 2112, 10, "e-Mail", 3204, 1020},
                      {3192, 1620, 2112, 11, "Note", 3216, 1464}};
        // Index 10 is the only box 696 twips tall and the only one starting with text; the other
        // ten are 252 tall and empty.
        for (int i = 0; i < 11; ++i) {
            const auto& f = fields[i];
            row(QString("txtCampo(%1)").arg(i), "Frame11", {f.left, f.top, f.width, i == 10 ? 696 : 252},
                i == 10 ? "Archivio non caricato !\n" : "");
            row(QString("lblCampo(%1)").arg(f.label), "Frame11", {f.labelLeft, f.labelTop, 1332, 192}, f.caption);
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
        // The expected text is a single space, not empty.
        row("dbNomi", "Frame11", {3192, 3264, 2136, 276}, " ");

        // "Altre Utility": wallpaper, media, encoding, the farewell.
        row("Frame6", "tab2", {168, 396, 2676, 1656}, " Sfondi desk-top");
        row("imgSfondi", "Frame6", {348, 252, 384, 384});
        row("chkWallPos", "Frame6", {948, 336, 1056, 204}, "");
        row("txtFilename", "Frame6", {168, 900, 1992, 564}, "");
        row("cmdSelezionaWall", "Frame6", {2232, 900, 252, 252}, "...");
        row("cmdNoWall", "Frame6", {2232, 1212, 252, 252}, "...");
        row("Frame7", "tab2", {168, 2136, 2676, 1980}, "Media control");
        row("SSPanel3", "Frame7", {168, 288, 1968, 1464});
        row("pctDisegno", "SSPanel3", {216, 216, 1536, 1032}, "");
        row("cmdSelMedia", "Frame7", {2232, 1164, 252, 252}, "...");
        row("cmdStopMedia", "Frame7", {2232, 1488, 252, 252}, "...");
        row("Frame12", "tab2", {3012, 396, 2676, 1656}, "Codifica/Decodifica file");
        row("cmdCodifica", "Frame12", {168, 276, 1116, 252}, "Codifica");
        row("cmdDecodifica", "Frame12", {1356, 276, 1116, 252}, "Decodifica");
        row("cmdDialogo", "Frame12", {168, 588, 1116, 252}, "Seleziona");
        row("cmdView", "Frame12", {1356, 588, 1116, 252}, "Visualizza");
        row("txtFile", "Frame12", {168, 900, 2316, 564}, "");
        row("Img3", "tab2", {3828, 2568, 744, 744});
        row("Label8", "tab2", {3228, 3720, 2232, 240}, "Arrivederci a presto !");

        // From here every row belongs to the About window. Its top-level children name "frmAbout"
        // as their parent.
        window = "frmAbout";
        row("CmdChiudi", "frmAbout", {4896, 3900, 804, 252}, "Chiudi");
        row("SSFrame1", "frmAbout", {156, 72, 5544, 3684}, "Pravento 1.0");
        row("Main", "SSFrame1", {3516, 696, 744, 744});
        row("Image1", "SSFrame1", {4728, 912, 744, 744});
        row("Image2", "SSFrame1", {4752, 588, 744, 744});
        row("Image3", "SSFrame1", {4728, 696, 744, 744});
        row("imgLogo", "SSFrame1", {1284, 2196, 1056, 924});
        row("Label5", "SSFrame1", {3156, 408, 0, 0}, "Per Windows 95");
        row("Label1", "SSFrame1", {228, 588, 1416, 696},
            "Sistema: Windows 95   Genere:   Utility              Anno:      1997");
        row("Label8", "SSFrame1", {228, 1464, 1392, 1548},
            "Per una migliore visualizzazione del programma si consiglia di settare la scheda grafica alla "
            "risoluzione di :             800x600                        Large Font. ");
        row("Label3", "SSFrame1", {216, 3432, 0, 0},
            "Si declina ogni responsabilità per eventuali danni causati da un uso improprio del programma. ");
    }
    // Runs once per row of layout_data with that row's window, name, parent, twips box and text.
    void layout()
    {
        QFETCH(QString, window);
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, twips);
        QFETCH(QString, text);

        QWidget* w = find(window, name);
        QVERIFY(w);
        // Parent names are object names, so "client", "tab0" and the like must be the names the
        // windows give their containers.
        QCOMPARE(w->parentWidget()->objectName(), parent);
        // The expected box is in the parent's pixel coordinates, converted with the scale set in
        // init.
        QRect expected = Twips::rect(twips.x(), twips.y(), twips.width(), twips.height());
        // A box that runs to the edge of the window's client area ends there, whatever its width
        // rounds to: past the edge it would be cut off.
        if (!twips.size().isEmpty() && parent == QLatin1String("client"))
            expected &= w->parentWidget()->rect();
        // Self-sizing controls are not clipped: only their position is exact, and any positive
        // size passes unless the control is a QLabel.
        if (twips.size().isEmpty()) {
            QCOMPARE(w->pos(), expected.topLeft());
            QVERIFY(w->width() > 0 && w->height() > 0);
            if (auto* label = qobject_cast<QLabel*>(w))
                QCOMPARE(label->size(), label->sizeHint());
        } else {
            // Compares position and size together, relative to the parent widget.
            QCOMPARE(w->geometry(), expected);
        }
        // textOf decides what counts as a control's text for each widget type.
        if (!text.isNull())
            QCOMPARE(textOf(w), text);
    }

    // Sizes are in points as doubles, for example 13.8 for the About frame's title, so fractional
    // sizes are compared exactly.
    void look_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("wordWrap");

        QTest::newRow("About title") << "frmAbout"
                                     << "SSFrame1" << 13.8 << true << true << false;
        QTest::newRow("Label5") << "frmAbout"
                                << "Label5" << 7.8 << true << true << false;
        QTest::newRow("Label1") << "frmAbout"
                                << "Label1" << 6.6 << false << false << true;
        QTest::newRow("Label8") << "frmAbout"
                                << "Label8" << 6.6 << false << false << true;
        QTest::newRow("Label3") << "frmAbout"
                                << "Label3" << 6.0 << false << false << false;
        QTest::newRow("Chiudi") << "frmAbout"
                                << "CmdChiudi" << 6.6 << false << false << false;
        QTest::newRow("order list") << "frmTime1"
                                    << "cboOrdina" << 6.6 << true << false << false;
        QTest::newRow("field") << "frmTime1"
                               << "txtCampo(3)" << 6.6 << false << false << false;
        QTest::newRow("ellipsis") << "frmTime1"
                                  << "cmdNoWall" << 7.8 << true << false << false;
    }
    void look()
    {
        QFETCH(QString, window);
        QFETCH(QString, name);
        QFETCH(double, points);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, wordWrap);

        QWidget* w = find(window, name);
        QVERIFY(w);
        // The small face's stand-in is sized in pixels to fit the small face's cell.
        if (w->font().pixelSize() > 0)
            QCOMPARE(w->font().pixelSize(), Fonts::small(points, bold).pixelSize());
        else
            QCOMPARE(w->font().pointSizeF(), points);
        QCOMPARE(w->font().bold(), bold);
        QCOMPARE(w->font().italic(), italic);
        auto* label = qobject_cast<QLabel*>(w);
        // A widget that is not a QLabel counts as not wrapping. A row expecting wrap therefore
        // also requires the control to be a QLabel.
        QCOMPARE(label && label->wordWrap(), wordWrap);
    }

    void lengthsAndColours()
    {
        // Both frames on the "Altre Utility" tab draw their captions in the same dark blue.
        for (const char* frame : {"Frame6", "Frame7"})
            QCOMPARE(find("frmTime1", frame)->palette().color(QPalette::WindowText), QColor("#000080"));
        // The limits for txtCampo(0) to txtCampo(9). The 5 belongs to txtCampo(4), the narrow
        // 804-twip box whose label is "Cod. post.".
        const int maxLength[] = {28, 28, 28, 28, 5, 28, 28, 20, 20, 28};
        for (int i = 0; i < 10; ++i) {
            auto* box = qobject_cast<QLineEdit*>(find("frmTime1", QString("txtCampo(%1)").arg(i)));
            QVERIFY(box);
            // Checked before dereferencing, so a box without a limit fails the test instead of
            // crashing it.
            QVERIFY(FieldLimit::of(box));
            QCOMPARE(FieldLimit::of(box)->maximum(), maxLength[i]);
        }
        // Runs to 11, unlike the limit loop, so txtCampo(10) is checked for colours but not for a
        // length limit.
        for (int i = 0; i < 11; ++i) {
            QWidget* box = find("frmTime1", QString("txtCampo(%1)").arg(i));
            QCOMPARE(box->palette().color(QPalette::Base), QColor("#E0E0E0"));
            QCOMPARE(box->palette().color(QPalette::Text), QColor("#000080"));
        }
        auto* order = qobject_cast<QComboBox*>(find("frmTime1", "cboOrdina"));
        QVERIFY(order);
        QVERIFY(!order->isEditable());
        // The sort list is empty and not editable at load.
        QCOMPARE(order->count(), 0);
        QCOMPARE(order->palette().color(QPalette::Button), QColor("#808080"));
        QCOMPARE(order->palette().color(QPalette::ButtonText), QColor("#E0E0E0"));

        // The system information's captions are transparent on their frame.
        for (const char* name : {"LblWinVersion", "Label6", "lblRisoluzione", "Label7", "lblNumColori", "LblDiskSpace"})
            QVERIFY2(!find("frmTime1", name)->autoFillBackground(), name);
        QCOMPARE(find("frmTime1", "Drive1")->palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
    }

    // The expected sizes are in pixels. Some come from twips boxes converted at the scale set in
    // init; others are fixed numbers.
    void picturesAtLoad_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size"); // pixels
        // Shared by the rows whose picture fills a 384-twip or 744-twip square.
        const QSize icon = Twips::rect(0, 0, 384, 384).size();
        const QSize frame = Twips::rect(0, 0, 744, 744).size();
        QTest::newRow("logo") << "frmAbout"
                              << "imgLogo" << Twips::rect(0, 0, 1056, 924).size();
        QTest::newRow("Image1") << "frmAbout"
                                << "Image1" << frame;
        QTest::newRow("Image2") << "frmAbout"
                                << "Image2" << frame;
        QTest::newRow("Image3") << "frmAbout"
                                << "Image3" << frame;
        QTest::newRow("monitor") << "frmTime1"
                                 << "imgSfondi" << icon;
        // The picture keeps its own pixel size and is not scaled to its 1536 × 1032-twip box.
        QTest::newRow("bubbles at their own size") << "frmTime1"
                                                   << "pctDisegno" << QSize(205, 199);
        // Both address-book pictures are a fixed 32 × 32 pixels, whatever their 528-twip-high
        // boxes convert to.
        QTest::newRow("book") << "frmTime1"
                              << "sscCreaArc" << QSize(32, 32);
        QTest::newRow("telephone") << "frmTime1"
                                   << "sscShowTel" << QSize(32, 32);
    }
    void picturesAtLoad()
    {
        QFETCH(QString, window);
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QWidget* w = find(window, name);
        QVERIFY(w);
        // The picture stays null unless one of the three widget types below matches. Any other
        // control therefore fails the check that follows.
        QPixmap picture;
        // A tool button's picture is its icon rendered at the button's icon size, so that size
        // decides the compared size.
        if (auto* label = qobject_cast<QLabel*>(w))
            picture = label->pixmap();
        else if (auto* box = qobject_cast<PictureBox*>(w))
            picture = QPixmap::fromImage(box->picture());
        else if (auto* button = qobject_cast<QToolButton*>(w))
            picture = button->icon().pixmap(button->iconSize());
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), size);
    }
};

// Creates the application object the widgets need and runs every private slot as a test. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
