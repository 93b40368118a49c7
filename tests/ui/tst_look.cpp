#include "Controls.h"
#include "FakePlatform.h"

#include "app/TabControl.h"
#include "app/frmAbout.h"
#include "app/frmTime1.h"
#include "calendar/frmPopcal.h"
#include "cipher/frmPassword.h"
#include "cipher/frmView.h"
#include "sysinfo/SystemInfoWindow.h"
#include "ui/ClassicStyle.h"
#include "ui/Controls.h"
#include "ui/QtTranslations.h"
#include "ui/Twips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <functional>
#include <memory>

namespace {

using WindowFactory = std::function<QWidget*(const Platform&)>;

// Every window the program builds, each as the user first sees it; the text viewer has no label.
void addWindows(bool withViewer = true)
{
    QTest::addColumn<WindowFactory>("make");
    QTest::newRow("frmTime1") << WindowFactory([](const Platform& p) -> QWidget* { return new frmTime1(p); });
    QTest::newRow("frmAbout") << WindowFactory([](const Platform& p) -> QWidget* { return new frmAbout(p); });
    QTest::newRow("frmPopcal") << WindowFactory(
        [](const Platform& p) -> QWidget* { return new frmPopcal(p, nullptr); });
    QTest::newRow("frmPassword") << WindowFactory(
        [](const Platform& p) -> QWidget* { return new frmPassword(p, nullptr); });
    if (withViewer)
        QTest::newRow("frmView") << WindowFactory([](const Platform& p) -> QWidget* {
            auto* view = new frmView(p, nullptr);
            static QTemporaryDir folder;
            QFile text(folder.filePath(QStringLiteral("vista.txt")));
            if (text.open(QIODevice::WriteOnly))
                text.write("riga uno\r\nriga due\r\n");
            text.close();
            view->open(QFile::encodeName(text.fileName()));
            return view;
        });
    QTest::newRow("SystemInfoWindow") << WindowFactory([](const Platform& p) -> QWidget* {
        auto* info = new SystemInfoWindow(p, nullptr);
        info->reload();
        return info;
    });
}

// Where a label draws its text: its contents less the margin and, on a framed label, the
// indent a frame brings on the side the text is aligned to.
QRect textArea(const QLabel* label)
{
    QRect r = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = QFontMetrics(label->font()).horizontalAdvance(u'x') / 2;
    if (indent > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        if (align & Qt::AlignLeft)
            r.setLeft(r.left() + indent);
        if (align & Qt::AlignRight)
            r.setRight(r.right() - indent);
        if (align & Qt::AlignTop)
            r.setTop(r.top() + indent);
        if (align & Qt::AlignBottom)
            r.setBottom(r.bottom() - indent);
    }
    return r;
}

// The size the label's text takes, drawn in its font, descenders included.
QSize textSize(const QLabel* label, const QRect& area)
{
    const QString text = label->text();
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        if (label->wordWrap())
            doc.setTextWidth(area.width());
        return doc.size().toSize();
    }
    const QFontMetrics metrics(label->font(), label);
    if (label->wordWrap())
        return metrics.boundingRect(QRect(0, 0, area.width(), 100000), Qt::TextWordWrap | Qt::TextShowMnemonic, text)
            .size();
    return metrics.size(Qt::TextShowMnemonic, text);
}

} // namespace

class TestLook : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakePlatform> m_platform;

private slots:
    void initTestCase()
    {
        ClassicStyle::install();
        Twips::setPerPixel(15);
    }
    void init() { m_platform = std::make_unique<FakePlatform>(); }

    // One grey for every window and button, navy selections: no control shows a patch of
    // another grey, whichever window it is on.
    void palette_data() { addWindows(); }
    void palette()
    {
        QFETCH(WindowFactory, make);
        std::unique_ptr<QWidget> window(make(m_platform->context()));
        QCOMPARE(window->palette().color(QPalette::Window), Colors::Grey);
        QCOMPARE(window->palette().color(QPalette::Highlight), Colors::Navy);
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (button->isHidden())
                continue;
            QVERIFY2(button->palette().color(QPalette::Button) == Colors::Grey, qPrintable(describe(button)));
        }
        for (const QAbstractItemView* list : window->findChildren<QAbstractItemView*>())
            QVERIFY2(list->palette().color(QPalette::Highlight) == Colors::Navy, qPrintable(describe(list)));
        for (const QWidget* menu : window->findChildren<QMenuBar*>())
            QCOMPARE(menu->palette().color(QPalette::Window), Colors::Grey);
        for (const QWidget* menu : window->findChildren<QMenu*>())
            QCOMPARE(menu->palette().color(QPalette::Window), Colors::Grey);
    }

    // The standard windows Qt builds (message boxes, file dialogs) share it too.
    void paletteOfStandardDialogs()
    {
        QMessageBox box;
        box.setText(QStringLiteral("Prova"));
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        QCOMPARE(box.palette().color(QPalette::Window), Colors::Grey);
        for (const QAbstractButton* button : box.findChildren<QAbstractButton*>())
            QCOMPARE(button->palette().color(QPalette::Button), Colors::Grey);
    }

    // Every label's text, in the font it is drawn with, fits the box the layout gives it:
    // no cut descenders, no clipped words.
    void labelsFitTheirBoxes_data() { addWindows(false); }
    void labelsFitTheirBoxes()
    {
        QFETCH(WindowFactory, make);
        std::unique_ptr<QWidget> window(make(m_platform->context()));
        window->show(); // lays out the windows that have a layout
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        int measured = 0;
        QStringList cut;
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->isHidden() || label->text().trimmed().isEmpty())
                continue;
            const QRect area = textArea(label);
            const QSize text = textSize(label, area);
            ++measured;
            if (text.height() > area.height() || text.width() > area.width())
                cut << QStringLiteral("%1 \"%2\": text %3 x %4 px in a box of %5 x %6 px")
                           .arg(describe(label), label->text())
                           .arg(text.width())
                           .arg(text.height())
                           .arg(area.width())
                           .arg(area.height());
        }
        QVERIFY(measured > 0);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    // The password boxes are drawn by the program's own style, which masks with "*".
    void passwordBoxesUseTheProgramStyle()
    {
        frmPassword window(m_platform->context(), nullptr);
        const QList<QLineEdit*> boxes = {window.findChild<QLineEdit*>(QStringLiteral("txtPassword")),
                                         window.findChild<QLineEdit*>(QStringLiteral("txtPassCheck"))};
        for (QLineEdit* box : boxes) {
            QVERIFY(box);
            QCOMPARE(box->style(), QApplication::style());
            QCOMPARE(box->echoMode(), QLineEdit::Password);
            box->setText(QStringLiteral("abc"));
            QCOMPARE(box->displayText(), QStringLiteral("***"));
        }
    }

    // A disabled button keeps its black and dark grey lower edges; its caption is grey with a
    // white shadow.
    void disabledButtonLooksClassic()
    {
        QWidget window;
        window.resize(120, 40);
        QPushButton* button = Controls::button(&window, QStringLiteral("cmdProva"), QStringLiteral("Codifica"), 0, 0,
                                               1116, 252);
        button->setEnabled(false);
        const QImage image = button->grab().toImage();
        const int w = image.width(), h = image.height();
        QCOMPARE(QColor(image.pixel(w - 1, h / 2)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(w / 2, h - 1)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(w - 2, h / 2)), Colors::DarkGrey);
        // The caption: grey strokes and their white shadow, nothing black.
        int grey = 0, white = 0, black = 0;
        for (int y = 3; y < h - 3; ++y)
            for (int x = 3; x < w - 3; ++x) {
                const QColor c(image.pixel(x, y));
                // Smoothed strokes: dark grey at their core, never near black.
                grey += c.value() >= 0x60 && c.value() <= 0xA0;
                white += c.value() >= 0xD8; // lighter than the face: the shadow
                black += c.value() < 0x60;
            }
        QVERIFY(grey > 3);
        QVERIFY(white > 3);
        QCOMPARE(black, 0);
    }

    // The tabs share the control's whole width; a click on one leaves the keyboard focus on
    // that tab's first control or on the tab strip, never on the bottom panel's "R" or "E".
    void tabsFillTheWidthAndKeepTheFocus()
    {
        frmTime1 window(m_platform->context());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* tabs = window.findChild<TabControl*>(QStringLiteral("SSTab1"));
        QTabBar* bar = tabs->tabBar();
        QCOMPARE(bar->count(), 3);
        QVERIFY(bar->tabRect(2).right() >= tabs->width() - 3);
        for (int i = 1; i < 3; ++i)
            QVERIFY(qAbs(bar->tabRect(i).width() - bar->tabRect(0).width()) <= 2);

        window.activateWindow();
        window.findChild<QPushButton*>(QStringLiteral("cmdCambiaOra"))->setFocus();
        for (const int tab : {1, 2, 0}) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
            QCOMPARE(tabs->currentIndex(), tab);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QVERIFY2(focus == bar || tabs->page(tab)->isAncestorOf(focus), qPrintable(describe(focus)));
        }
    }

    // "Altre Utility" gives its first focus to the caption-less box chkWallPos: the focus shows,
    // and the box keeps its sunken edges and its check mark whole.
    void focusedBoxStaysReadable_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::newRow("empty box") << false;
        QTest::newRow("checked box") << true;
    }
    void focusedBoxStaysReadable()
    {
        QFETCH(bool, checked);
        frmTime1 window(m_platform->context());
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* box = window.findChild<QCheckBox*>(QStringLiteral("chkWallPos"));
        box->setChecked(checked);
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier); // to "Altre Utility"
        QCOMPARE(window.findChild<TabControl*>(QStringLiteral("SSTab1"))->currentIndex(), 2);
        QCOMPARE(QApplication::focusWidget(), box);
        const QImage focused = box->grab().toImage();
        QTest::keyClick(box, Qt::Key_Tab);
        QVERIFY(!box->hasFocus());
        const QImage unfocused = box->grab().toImage();

        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        int changed = 0;
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x) {
                if (focused.pixel(x, y) == unfocused.pixel(x, y))
                    continue;
                ++changed;
                QVERIFY2(!indicator.contains(x, y),
                         qPrintable(QStringLiteral("pixel %1,%2 of the box changed by the focus").arg(x).arg(y)));
            }
        QVERIFY(changed > 0); // the focus is seen
    }

    // Qt's own texts speak the user's language.
    void qtTextsInItalian()
    {
        QVERIFY(QtTranslations::install(QLocale(QLocale::Italian, QLocale::Italy)));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Cerca in:"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annulla"));
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Paste"), QStringLiteral("&Incolla"));
        QVERIFY(!QtTranslations::install(QLocale(QLocale::Kalaallisut)));
    }
};

QTEST_MAIN(TestLook)
#include "tst_look.moc"
