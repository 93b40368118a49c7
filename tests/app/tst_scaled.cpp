// Every window as a scaled screen shows it (CTest runs this suite at 100, 125, 150, 175 and
// 200 % with QT_SCALE_FACTOR, on a private X display whose Xft.dpi asks for 125, 150 and
// 200 % as X11 desktops do, and on a private Wayland compositor that scales its screen to 200 %): read back from the window's own pixels, no letter or digit is cut, no word falls
// apart, every 3D border is whole, the pictures are drawn at the screen's pixels, and the
// resolution is the screen's own.
#include "Controls.h"
#include "FakePlatform.h"
#include "Ink.h"
#include "WaylandSession.h"
#include "XSession.h"

#include "app/TabControl.h"
#include "app/frmAbout.h"
#include "app/frmTime1.h"
#include "calendar/frmPopcal.h"
#include "carddav/SyncSettingsWindow.h"
#include "cipher/TextView.h"
#include "cipher/frmPassword.h"
#include "cipher/frmView.h"
#include "media/RandomDots.h"
#include "media/frmMshow.h"
#include "platform/linux/LinuxScreenMetrics.h"
#include "sysinfo/SystemFacts.h"
#include "sysinfo/SystemInfoWindow.h"
#include "ui/ClassicStyle.h"
#include "ui/ImageBox.h"
#include "ui/PictureBox.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The X11 desktop's dots per inch the suite runs at (PRAVENTO_TEST_XFT_DPI), or 0 for the platform
// it was given.
int xftDpi()
{
    return qEnvironmentVariableIntValue("PRAVENTO_TEST_XFT_DPI");
}

// The scale a Wayland compositor of the suite's own gives its screen (PRAVENTO_TEST_WAYLAND_SCALE),
// or 0 for the platform it was given.
int waylandScale()
{
    return qEnvironmentVariableIntValue("PRAVENTO_TEST_WAYLAND_SCALE");
}

// The pixel ratio the screen was asked to have: a run at any other would not test that scale.
double expectedRatio()
{
    if (waylandScale() > 0)
        return waylandScale();
    if (xftDpi() > 0)
        return xftDpi() / 96.0;
    bool ok = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok ? factor : 1.0;
}

// A text as a control draws it: where (in the window's pixels), in which font and how aligned.
struct Caption
{
    QString who;
    QString text;
    QFont font;
    QRect area;
    int flags = 0;
    bool oneLine = true;
};

QRect inWindow(const QWidget* w, const QRect& local)
{
    return QRect(w->mapTo(w->window(), local.topLeft()), local.size());
}

bool shown(const QWidget* w)
{
    return w->isVisibleTo(w->window()) && w->isEnabled() && w->width() > 0 && w->height() > 0;
}

// Where a label draws its text: its contents less the margin and indent.
QRect labelArea(const QLabel* label)
{
    QRect r = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = QFontMetrics(label->font()).horizontalAdvance(u'x') / 2;
    if (indent > 0) {
        const Qt::Alignment align = label->alignment();
        if (align & Qt::AlignLeft)
            r.setLeft(r.left() + indent);
        if (align & Qt::AlignRight)
            r.setRight(r.right() - indent);
    }
    return r;
}

QList<Caption> captionsOf(QWidget* window)
{
    QList<Caption> all;
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!shown(l) || l->text().trimmed().isEmpty() || Qt::mightBeRichText(l->text()))
            continue;
        const bool wrap = l->wordWrap();
        all << Caption{describe(l),
                       l->text(),
                       l->font(),
                       inWindow(l, labelArea(l)),
                       int(l->alignment()) | (wrap ? Qt::TextWordWrap : 0),
                       !wrap && !l->text().contains(u'\n')};
    }
    for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
        if (!shown(e) || e->text().isEmpty() || e->echoMode() != QLineEdit::Normal)
            continue;
        all << Caption{describe(e), e->text(), e->font(), inWindow(e, e->rect()), int(e->alignment()), true};
    }
    for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
        if (!shown(box) || box->title().trimmed().isEmpty())
            continue;
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.textAlignment = box->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        // Only the letters: the frame's line runs up to the label's edges, blanks included.
        const QFontMetrics metrics(box->font());
        const QString text = box->title();
        const QString trimmed = text.trimmed();
        const int start = title.center().x() - metrics.horizontalAdvance(text) / 2
                          + metrics.horizontalAdvance(text.left(text.indexOf(trimmed)));
        title = QRect(start - 1, title.top(), metrics.horizontalAdvance(trimmed) + 3, title.height());
        all << Caption{
            describe(box), box->title(), box->font(), inWindow(box, title), Qt::AlignCenter | Qt::TextShowMnemonic,
            true};
    }
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!shown(b) || b->text().trimmed().isEmpty())
            continue;
        QRect area = b->rect();
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
            QStyleOptionButton option;
            option.initFrom(b);
            option.text = b->text();
            area = b->style()->subElementRect(
                qobject_cast<QCheckBox*>(b) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, b);
        } else {
            const int edge = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
            area.adjust(edge, edge, -edge, -edge);
        }
        all << Caption{describe(b), b->text(), b->font(), inWindow(b, area), Qt::AlignCenter | Qt::TextShowMnemonic,
                       true};
    }
    // The text viewer's lines, each drawn from the view's margin, one line spacing apart.
    for (TextView* view : window->findChildren<TextView*>()) {
        if (!shown(view))
            continue;
        const QWidget* page = view->viewport();
        const int spacing = QFontMetrics(view->font()).lineSpacing();
        const QStringList lines = view->toPlainText().split(u'\n');
        for (int i = 0; i < lines.size() && (i + 1) * spacing <= page->height(); ++i)
            if (!lines[i].trimmed().isEmpty())
                all << Caption{describe(view) + QStringLiteral(" line %1").arg(i + 1),
                               lines[i],
                               view->font(),
                               inWindow(page, QRect(4, i * spacing, page->width() - 4, spacing)),
                               int(Qt::AlignLeft | Qt::AlignTop),
                               true};
    }
    for (QTabBar* bar : window->findChildren<QTabBar*>()) {
        if (!shown(bar))
            continue;
        for (int i = 0; i < bar->count(); ++i) {
            // Only the text: the tab's edges run close to it.
            const QRect tab = bar->tabRect(i).adjusted(2, 3, -2, -2);
            const int advance = QFontMetrics(bar->font()).horizontalAdvance(bar->tabText(i).trimmed());
            const QRect text(tab.center().x() - advance / 2 - 3, tab.top(), advance + 7, tab.height());
            all << Caption{describe(bar) + u'/' + bar->tabText(i),
                           bar->tabText(i),
                           bar->font(),
                           inWindow(bar, text),
                           Qt::AlignCenter | Qt::TextShowMnemonic,
                           true};
        }
    }
    return all;
}

QRect devicePixels(const QRect& r, double ratio)
{
    // Only the pixels wholly inside the logical rectangle.
    const int left = int(std::ceil(r.left() * ratio - 1e-9));
    const int top = int(std::ceil(r.top() * ratio - 1e-9));
    const int right = int(std::floor((r.left() + r.width()) * ratio + 1e-9));
    const int bottom = int(std::floor((r.top() + r.height()) * ratio + 1e-9));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The caption drawn alone, with nothing to clip it, on the background it has in the window,
// at the same fraction of a device pixel.
Ink::Measure reference(const Caption& c, double ratio, QRgb back, QRgb ink, bool ownWidths = false)
{
    QFont font = c.font;
    // The letters at the widths the face gives them, none rounded to the screen's pixels.
    if (ownWidths)
        font.setHintingPreference(QFont::PreferNoHinting);
    const int pad = 8; // whole device pixels at every scale tried: 8 x 1.25 = 10
    const QSize logical = c.area.size() + QSize(2 * pad + 4, 2 * pad + 4);
    QImage image((QSizeF(logical) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(back);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(ink));
        const QPointF at(pad + c.area.x() % 4, pad + c.area.y() % 4);
        painter.drawText(QRectF(at, QSizeF(c.area.size())), c.flags | Qt::TextDontClip, c.text);
    }
    return Ink::measure(image, image.rect(), back);
}

QRgb darkest(const QImage& image, const QRect& area, QRgb back)
{
    QRgb ink = back;
    int far = -1;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (Ink::distance(image.pixel(x, y), back) > far) {
                far = Ink::distance(image.pixel(x, y), back);
                ink = image.pixel(x, y);
            }
    return ink;
}

// Where the blanks of a one-line caption are, in device pixels from the start of its first
// letter's ink, by the text's own measures.
QList<double> blankMiddles(const Caption& c, double ratio)
{
    QString text = c.text;
    text.remove(u'&');
    // Words of letters and digits only: dots and marks leave gaps of their own.
    for (const QChar ch : text)
        if (!ch.isLetterOrNumber() && !QStringLiteral(" -/:").contains(ch))
            return {-1};
    const QFontMetricsF metrics(c.font);
    const int first = int(text.indexOf(QRegularExpression(QStringLiteral("\\S"))));
    if (first < 0)
        return {};
    const double origin = metrics.horizontalAdvance(text.left(first)) + metrics.leftBearing(text.at(first));
    QList<double> middles;
    for (int i = first; i < text.size(); ++i) {
        if (text.at(i) != u' ')
            continue;
        int end = i;
        while (end < text.size() && text.at(end) == u' ')
            ++end;
        if (end == text.size())
            break;
        // Only a blank between two letters or digits is sure to show as a gap of its own (after a
        // full stop or before a bracket the text's own shapes leave gaps): such texts are not read.
        if (!text.at(i - 1).isLetterOrNumber() || !text.at(end).isLetterOrNumber())
            return {-1};
        const double left = metrics.horizontalAdvance(text.left(i));
        const double right = metrics.horizontalAdvance(text.left(end));
        middles << ((left + right) / 2 - origin) * ratio;
        i = end;
    }
    return middles;
}

// Why the caption, as drawn in `image`, is not whole or reads as other words; empty when it is right.
QString fault(const QImage& image, double ratio, const Caption& c)
{
    const QRect area = devicePixels(c.area, ratio);
    const QRgb back = Ink::background(image, area);
    Ink::Measure drawn = Ink::measure(image, area, back);
    const Ink::Measure alone = reference(c, ratio, back, darkest(image, area, back));
    // Gaps are read on the text's own rows only (a neighbour's edge may run through the box).
    if (!alone.box.isEmpty()) {
        const int padTop = int(std::lround((8 + c.area.y() % 4) * ratio));
        const int top = area.top() + qMax(0, alone.box.top() - padTop - 1);
        const QRect rows(area.left(), top, area.width(), alone.box.height() + 2);
        drawn.columns = Ink::measure(image, rows & area, back).columns;
        // And on the text's own columns: past them a frame's line may begin (a group box's title).
        const auto first = std::find_if(drawn.columns.begin(), drawn.columns.end(),
                                        [](int column) { return column >= Ink::EmptyColumn; });
        const qsizetype start = first - drawn.columns.begin();
        if (start + alone.box.width() < drawn.columns.size())
            drawn.columns.resize(start + alone.box.width());
    }
    const QString who = QStringLiteral("%1 \"%2\"").arg(c.who, c.text);
    if (alone.box.isEmpty())
        return {};
    if (drawn.box.width() < alone.box.width() - 1 || drawn.box.height() < alone.box.height() - 1
        || drawn.weight < alone.weight * 0.9)
        return QStringLiteral("%1 is cut: ink %2 x %3 px (%4) where the text alone has %5 x %6 px (%7)")
            .arg(who)
            .arg(drawn.box.width())
            .arg(drawn.box.height())
            .arg(drawn.weight)
            .arg(alone.box.width())
            .arg(alone.box.height())
            .arg(alone.weight);
    if (!c.oneLine)
        return {};
    const QList<double> blanks = blankMiddles(c, ratio);
    if (blanks.contains(-1))
        return {};
    // A word falls apart where a gap inside it comes near a gap between words, two thirds of one
    // (the eye then reads it as a blank), and is wider than the widest gap inside a word with the
    // letters at their own widths. Measured against the blanks, so that one rule holds at every
    // scale: letters placed at their own widths keep the gaps in a word at half a blank or less,
    // letters whose widths were rounded to whole pixels left two thirds of a blank or a whole one
    // at 125 %. The widest gaps are the blanks.
    auto byWidth = [](QList<Ink::Gap> gaps) {
        std::stable_sort(gaps.begin(), gaps.end(),
                         [](const Ink::Gap& a, const Ink::Gap& b) { return a.width > b.width; });
        return gaps;
    };
    const int k = int(blanks.size());
    const QList<Ink::Gap> drawnGaps = byWidth(Ink::gaps(drawn.columns));
    const Ink::Measure own = reference(c, ratio, back, darkest(image, area, back), true);
    const QList<Ink::Gap> ownGaps = byWidth(Ink::gaps(own.columns));
    if (drawnGaps.size() < k)
        return QStringLiteral("%1 runs words together: %2 gaps for %3 blanks").arg(who).arg(drawnGaps.size()).arg(k);
    if (k == 0 || drawnGaps.size() == k)
        return {};
    const int narrowestBlank = drawnGaps.at(k - 1).width;
    const int widestInWord = drawnGaps.at(k).width;
    const int widestInWordOwn = ownGaps.size() > k ? ownGaps.at(k).width : 0;
    if (3 * widestInWord >= 2 * narrowestBlank && widestInWord > widestInWordOwn)
        return QStringLiteral("%1 splits a word: a gap of %2 px inside a word (%3 px at the letters' own widths), "
                              "%4 px between words")
            .arg(who)
            .arg(widestInWord)
            .arg(widestInWordOwn)
            .arg(narrowestBlank);
    return {};
}

// A 3D border whose device pixels form whole lines: each row of the top and bottom edges and
// each column of the left and right ones is one colour from end to end.
QString brokenBorder(const QImage& image, double ratio, const QWidget* w, int logicalWidth)
{
    const QRect all = devicePixels(inWindow(w, w->rect()), ratio);
    // A border is read only where it shows: inside the window and inside every parent, each of
    // which clips what lies past its edges.
    QRect seen = inWindow(w, w->rect());
    for (const QWidget* p = w->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget())
        seen &= inWindow(p, p->rect());
    if (seen != inWindow(w, w->rect()) || !image.rect().contains(all))
        return describe(w)
               + QStringLiteral(": the border is cut, only (%1, %2) %3 x %4 of the box (%5, %6) %7 x %8 shows")
                     .arg(seen.x())
                     .arg(seen.y())
                     .arg(seen.width())
                     .arg(seen.height())
                     .arg(w->mapTo(w->window(), QPoint()).x())
                     .arg(w->mapTo(w->window(), QPoint()).y())
                     .arg(w->width())
                     .arg(w->height());
    const int band = int(std::floor(logicalWidth * ratio + 1e-9));
    const int corner = band + 1;
    QStringList broken;
    auto uniform = [&](QPoint from, QPoint step, int count, const QString& edge) {
        const QRgb first = image.pixel(from);
        for (int i = 1; i < count; ++i) {
            const QPoint at = from + step * i;
            if (image.pixel(at) != first) {
                broken << QStringLiteral("%1 breaks at (%2, %3): #%4 after #%5")
                              .arg(edge)
                              .arg(at.x())
                              .arg(at.y())
                              .arg(image.pixel(at) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                              .arg(first & 0xFFFFFF, 6, 16, QLatin1Char('0'));
                return;
            }
        }
    };
    const int across = all.width() - 2 * corner, down = all.height() - 2 * corner;
    for (int d = 0; d < band; ++d) {
        uniform(QPoint(all.left() + corner, all.top() + d), QPoint(1, 0), across, QStringLiteral("top row %1").arg(d));
        uniform(QPoint(all.left() + corner, all.bottom() - d), QPoint(1, 0), across,
                QStringLiteral("bottom row %1").arg(d));
        uniform(QPoint(all.left() + d, all.top() + corner), QPoint(0, 1), down,
                QStringLiteral("left column %1").arg(d));
        uniform(QPoint(all.right() - d, all.top() + corner), QPoint(0, 1), down,
                QStringLiteral("right column %1").arg(d));
    }
    return broken.isEmpty() ? QString() : describe(w) + QStringLiteral(": ") + broken.join(QStringLiteral("; "));
}

using WindowFactory = std::function<QWidget*(const Platform&)>;

// The screen's own size, as the resolution label must show it: the private X display's screen, or
// the offscreen platform's.
const QString g_xScreen = QStringLiteral("1280x1024x24");
QString nativeScreen()
{
    return xftDpi() > 0 || waylandScale() > 0 ? QStringLiteral("1280 x 1024") : QStringLiteral("800 x 800");
}

// Why the picture `box` shows, as drawn in `image`, is not the whole of `picture` (a blue field
// in a red edge one pixel wide): empty when it is whole.
QString pictureFault(const QImage& image, double ratio, const ImageBox* box, const QImage& picture)
{
    if (box->size() != picture.size())
        return QStringLiteral("the picture's box is %1 x %2 for a picture of %3 x %4")
            .arg(box->width())
            .arg(box->height())
            .arg(picture.width())
            .arg(picture.height());
    const QRect shown = inWindow(box, box->rect());
    if (!box->window()->rect().contains(shown))
        return QStringLiteral("the window (%1 x %2) cuts the picture at (%3, %4) %5 x %6")
            .arg(box->window()->width())
            .arg(box->window()->height())
            .arg(shown.x())
            .arg(shown.y())
            .arg(shown.width())
            .arg(shown.height());
    const QRect all = devicePixels(shown, ratio);
    if (!image.rect().contains(all))
        return QStringLiteral("the picture runs past the window's pixels");
    const auto red = [](QRgb c) { return qRed(c) > 128 && qBlue(c) < 128; };
    const auto blue = [](QRgb c) { return qBlue(c) > 128 && qRed(c) < 128; };
    QStringList wrong;
    // Each outermost row and column is the red edge from end to end.
    for (int x = all.left(); x <= all.right(); ++x)
        for (const int y : {all.top(), all.bottom()})
            if (!red(image.pixel(x, y)) && wrong.size() < 4)
                wrong << QStringLiteral("(%1, %2) is not the red edge").arg(x).arg(y);
    for (int y = all.top(); y <= all.bottom(); ++y)
        for (const int x : {all.left(), all.right()})
            if (!red(image.pixel(x, y)) && wrong.size() < 4)
                wrong << QStringLiteral("(%1, %2) is not the red edge").arg(x).arg(y);
    // Inside the edge (and the pixels it blends with), the blue field.
    const int edge = int(std::ceil(ratio)) + 1;
    const QRect inside = all.adjusted(edge, edge, -edge, -edge);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (!blue(image.pixel(x, y)) && wrong.size() < 8)
                wrong << QStringLiteral("(%1, %2) is not the blue field").arg(x).arg(y);
    return wrong.join(QStringLiteral("; "));
}

} // namespace

class TestScaled : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakePlatform> m_platform;

    static double ratio() { return qApp->devicePixelRatio(); }

    // The window on screen, photographed; every caption and border checked.
    void check(QWidget* window)
    {
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::qWait(50);
        const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(std::abs(image.width() - window->width() * ratio()) < 1.01);
        QStringList faults;
        int read = 0;
        for (const Caption& c : captionsOf(window)) {
            ++read;
            const QString why = fault(image, ratio(), c);
            if (!why.isEmpty())
                faults << why;
        }
        for (const PictureBox* box : window->findChildren<PictureBox*>())
            if (shown(box) && box->borderWidth() > 0)
                faults << brokenBorder(image, ratio(), box, box->borderWidth());
        for (const QFrame* frame : window->findChildren<QFrame*>())
            if (shown(frame) && (frame->frameShape() == QFrame::Panel || frame->frameShape() == QFrame::Box)
                && frame->frameWidth() > 0)
                faults << brokenBorder(image, ratio(), frame, frame->frameWidth());
        faults.removeAll(QString());
        QVERIFY(read > 0);
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("at %1 %:\n").arg(ratio() * 100) + faults.join(u'\n')));
    }

private slots:
    void initTestCase()
    {
        if (xftDpi() > 0)
            QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        if (waylandScale() > 0)
            QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        QCOMPARE(ratio(), expectedRatio());
        ClassicStyle::install();
        // As start-up does: on X11 a desktop's Xft.dpi makes the twips' pixels smaller.
        Twips::setPerPixel(LinuxScreenMetrics().twipsPerPixelX());
        qInfo("device pixel ratio %g, %g twips per pixel", ratio(), Twips::perPixel());
    }
    void init() { m_platform = std::make_unique<FakePlatform>(); }

    void mainWindowTabs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("Sistema") << 0;
        QTest::newRow("Rubrica") << 1;
        QTest::newRow("Altre Utility") << 2;
    }
    void mainWindowTabs()
    {
        QFETCH(int, tab);
        frmTime1 window(m_platform->context());
        window.show();
        window.findChild<TabControl*>(QStringLiteral("SSTab1"))->setCurrentIndex(tab);
        check(&window);
    }

    void secondaryWindows_data()
    {
        QTest::addColumn<WindowFactory>("make");
        QTest::newRow("frmAbout") << WindowFactory([](const Platform& p) -> QWidget* { return new frmAbout(p); });
        QTest::newRow("frmPopcal") << WindowFactory(
            [](const Platform& p) -> QWidget* { return new frmPopcal(p, nullptr); });
        QTest::newRow("frmPassword") << WindowFactory(
            [](const Platform& p) -> QWidget* { return new frmPassword(p, nullptr); });
        QTest::newRow("SystemInfoWindow") << WindowFactory([](const Platform& p) -> QWidget* {
            auto* info = new SystemInfoWindow(p, nullptr);
            info->reload();
            return info;
        });
        QTest::newRow("frmView") << WindowFactory([](const Platform& p) -> QWidget* {
            static QTemporaryDir folder;
            QFile text(folder.filePath(QStringLiteral("lettera.txt")));
            if (text.open(QIODevice::WriteOnly))
                text.write("Cara Giulia,\nti scrivo dal mare: qui fa caldo e l'acqua è limpida.\n");
            text.close();
            auto* view = new frmView(p, nullptr);
            view->open(QFile::encodeName(text.fileName()));
            return view;
        });
        QTest::newRow("SyncSettingsWindow") << WindowFactory([](const Platform&) -> QWidget* {
            auto* settings = new SyncSettingsWindow(nullptr);
            settings->setValues(QStringLiteral("https://cloud.esempio.it/remote.php/dav"), QStringLiteral("mario"),
                                QStringLiteral("segreta"), QString());
            return settings;
        });
    }
    void secondaryWindows()
    {
        QFETCH(WindowFactory, make);
        std::unique_ptr<QWidget> window(make(m_platform->context()));
        window->show();
        check(window.get());
    }

    // The media viewer's own window with a picture in it: the picture whole, edge to edge, in a
    // window that holds it.
    void mediaViewer()
    {
        QTemporaryDir folder;
        QImage picture(QSize(160, 100), QImage::Format_RGB32);
        picture.fill(Qt::blue);
        {
            QPainter painter(&picture);
            painter.setPen(Qt::red);
            painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
        }
        const QString path = folder.filePath(QStringLiteral("quadro.bmp"));
        QVERIFY(picture.save(path, "BMP"));
        m_platform->dialogs.fileAnswers.append({false, path}); // then the dialog is cancelled
        PictureBox drawing;
        RandomDots dots;
        frmMshow viewer(m_platform->context(), &drawing, dots);
        QString fault;
        bool looked = false;
        connect(&viewer, &frmMshow::pictureShown, this, [&] {
            QTimer::singleShot(0, &viewer, [&] {
                if (!QTest::qWaitForWindowExposed(&viewer)) {
                    fault = QStringLiteral("the viewer's window never showed");
                } else {
                    QTest::qWait(50);
                    const QImage image = viewer.grab().toImage().convertToFormat(QImage::Format_RGB32);
                    auto* box = viewer.findChild<ImageBox*>(QStringLiteral("imgOne"));
                    fault = box ? pictureFault(image, ratio(), box, picture) : QStringLiteral("no imgOne");
                }
                looked = true;
                viewer.close();
            });
        });
        viewer.switchOnSelection();
        QTRY_VERIFY_WITH_TIMEOUT(looked, 30000);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("at %1 %: ").arg(ratio() * 100) + fault));
        QTRY_VERIFY_WITH_TIMEOUT(!viewer.isLoaded(), 30000);
    }

    // The pictures are drawn for the screen's pixels: as many device pixels as the box holds.
    void picturesAtTheScreensPixels_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"imgOrologio", "Img3", "imgSfondi"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void picturesAtTheScreensPixels()
    {
        QFETCH(QString, name);
        frmTime1 window(m_platform->context());
        auto* picture = control<QLabel>(&window, name);
        QVERIFY(picture);
        const QPixmap pixmap = picture->pixmap();
        QVERIFY(!pixmap.isNull());
        QCOMPARE(pixmap.devicePixelRatio(), ratio());
        QCOMPARE(pixmap.size(), (QSizeF(picture->size()) * ratio()).toSize());
    }

    // The message boxes' icons are drawn for the screen's pixels from their drawings, not a small
    // bitmap scaled up: as many device pixels as the icon's place holds, each as the drawing gives it.
    void messageIconsAtTheScreensPixels_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("drawing");
        QTest::newRow("critical") << int(QMessageBox::Critical) << ":/pictures/msg-critical.svg";
        QTest::newRow("exclamation") << int(QMessageBox::Warning) << ":/pictures/msg-exclamation.svg";
        QTest::newRow("question") << int(QMessageBox::Question) << ":/pictures/msg-question.svg";
        QTest::newRow("information") << int(QMessageBox::Information) << ":/pictures/msg-information.svg";
    }
    void messageIconsAtTheScreensPixels()
    {
        QFETCH(int, icon);
        QFETCH(QString, drawing);
        QMessageBox box;
        box.setText(QStringLiteral("Formato non valido, Riprovare !"));
        box.setIcon(QMessageBox::Icon(icon));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
        QVERIFY(label);
        const QPixmap shown = label->pixmap();
        const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
        QCOMPARE(shown.devicePixelRatio(), ratio());
        QCOMPARE(shown.size(), (QSizeF(side, side) * ratio()).toSize());
        const QImage drawn = shown.toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage expected =
            Pictures::render(drawing, QSize(side, side), ratio()).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(expected.size(), drawn.size());
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = expected.pixel(x, y);
                if (std::abs(qRed(a) - qRed(b)) > 16 || std::abs(qGreen(a) - qGreen(b)) > 16
                    || std::abs(qBlue(a) - qBlue(b)) > 16 || std::abs(qAlpha(a) - qAlpha(b)) > 16)
                    ++differing;
            }
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 of %2 pixels differ from the drawing at %3 %")
                                                .arg(differing)
                                                .arg(drawn.width() * drawn.height())
                                                .arg(ratio() * 100)));
    }

    // The drop-down calendar is drawn at the screen's own pixels, not drawn at 100 % and enlarged:
    // every day number comes out of the device pixels exactly as the number drawn alone at this
    // scale, wherever it stands (enlarged, some stand on a doubled column and look bold, others
    // thin, and the strokes step).
    void dropDownCalendarAtTheScreensPixels()
    {
        frmPopcal window(m_platform->context(), nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* text = window.findChild<QLineEdit*>(QStringLiteral("txtDateShort"));
        auto* button = window.findChild<ImageBox*>(QStringLiteral("picDateShort"));
        auto* picture = window.findChild<PictureBox*>(QStringLiteral("picCalendarShort"));
        QVERIFY(text && button && picture);
        text->setText(QStringLiteral("15/03/1997")); // March 1997: the 1st on a Saturday, 31 days
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(picture->isVisible());
        QTest::qWait(50);
        const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);

        picture->setScaleMode(PictureBox::ScaleMode::Pixels);
        const int w = int(picture->scaleWidth()) / 7, h = int(picture->scaleHeight()) / 8;
        const int border = picture->borderWidth();
        const double r = ratio();
        const QFontMetrics metrics(picture->font());
        const int ascent = int(std::lround(QFontMetricsF(picture->font()).ascent() * r));
        const int textTop = (h - metrics.height()) / 2;
        // The place in logical pixels that lands on a device pixel (the painter truncates a place
        // to its fixed-point grid: never a hair short of it).
        auto at = [r](int device) {
            double v = device / r;
            while (v * r < device)
                v = std::nextafter(v, 1e9);
            return v;
        };
        QStringList faults;
        for (int day = 1; day <= 31; ++day) {
            const int index = 6 + day - 1;
            const int row = 2 + index / 7, col = index % 7;
            // Inside the cell, past the marked day's bevel on its left (its top, a line across, is
            // no text to the measure).
            const QRect cell(picture->mapTo(&window, QPoint(border + col * w + 2, border + row * h + 1)),
                             QSize(w - 2, h - 1));
            const QRect area = devicePixels(cell, r);
            const QRgb back = Ink::background(image, area);
            const QRect drawnBox = Ink::measure(image, area, back).box;

            // The number alone, drawn at this scale from the same device pixel of its cell: how the
            // screen's own pixels show it there (a text's place in a device pixel shades its edges).
            const QString number = QString::number(day);
            const int left = int(std::nearbyint((col * w + (w - metrics.horizontalAdvance(number)) / 2) * r));
            const int top = int(std::nearbyint((row * h + textTop) * r));
            QImage alone((QSizeF(8 * w, 9 * h) * r).toSize(), QImage::Format_RGB32);
            alone.setDevicePixelRatio(r);
            alone.fill(back);
            {
                QPainter painter(&alone);
                painter.setFont(picture->font());
                painter.setPen(Qt::black);
                painter.drawText(QPointF(at(left), at(top + ascent)), number);
            }
            const QRect aloneBox = Ink::measure(alone, alone.rect(), back).box;
            if (drawnBox.size() != aloneBox.size()) {
                faults << QStringLiteral("%1: ink %2 x %3 px where the number alone has %4 x %5 px")
                              .arg(day)
                              .arg(drawnBox.width())
                              .arg(drawnBox.height())
                              .arg(aloneBox.width())
                              .arg(aloneBox.height());
                continue;
            }
            int differing = 0;
            for (int y = 0; y < aloneBox.height(); ++y)
                for (int x = 0; x < aloneBox.width(); ++x)
                    if (Ink::distance(image.pixel(drawnBox.topLeft() + QPoint(x, y)),
                                      alone.pixel(aloneBox.topLeft() + QPoint(x, y)))
                        > 24)
                        ++differing;
            if (differing > 0)
                faults << QStringLiteral("%1: %2 of its %3 px differ from the number alone")
                              .arg(day)
                              .arg(differing)
                              .arg(aloneBox.width() * aloneBox.height());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("at %1 %:\n").arg(r * 100) + faults.join(u'\n')));
    }

    // The resolution is counted in the screen's own pixels, whatever the scale.
    void resolutionInTheScreensPixels()
    {
        LinuxScreenMetrics screen;
        QCOMPARE(SysInfo::RisoluzioneSchermo(screen), nativeScreen());
    }
};

int main(int argc, char* argv[])
{
    // Asked for an X11 desktop's scale, the suite runs on a display of its own whose resources
    // carry that Xft.dpi, loaded before the application connects.
    std::unique_ptr<XSession> session;
    if (xftDpi() > 0) {
        session = std::make_unique<XSession>(g_xScreen, QString(), QStringLiteral("Xft.dpi: %1").arg(xftDpi()));
        if (!session->error().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(session->error()));
            return 1;
        }
    }
    // Asked for a Wayland desktop's scale, on a compositor of its own that scales its screen.
    std::unique_ptr<WaylandSession> compositor;
    if (waylandScale() > 0) {
        compositor = std::make_unique<WaylandSession>(1280, 1024, waylandScale());
        if (!compositor->error().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(compositor->error()));
            return 1;
        }
    }
    QApplication app(argc, argv);
    TestScaled test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_scaled.moc"
