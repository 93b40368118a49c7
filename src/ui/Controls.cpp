#include "ui/Controls.h"

#include "ui/Twips.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QtMath>

namespace Fonts {

namespace {
// Whether any of the faces the windows are laid out for is installed.
bool designedFaceInstalled(const QStringList& designed)
{
    static QHash<QString, bool> installed;
    for (const QString& family : designed) {
        auto it = installed.constFind(family);
        if (it == installed.constEnd())
            it = installed.insert(family, QFontDatabase::hasFamily(family));
        if (*it)
            return true;
    }
    return false;
}

// `families` are the faces the windows are laid out for (fonts-dejavu-extra, fonts-liberation2),
// then the stand-in that is always there (fonts-dejavu-core). The stand-in is wider: where it is
// drawn with, it is narrowed to `standInStretch` per cent, no wider than the designed face, so
// that no caption is cut. On whole lines of the windows' texts, DejaVu Sans Condensed is 0.90 of
// DejaVu Sans; Liberation Sans 0.84 (bold) to 0.89 of it; Liberation Serif 0.74 (bold) to 0.80
// of DejaVu Serif.
QFont make(const QStringList& families, int standInStretch, double points, bool bold, bool italic)
{
    QFont font;
    font.setFamilies(families);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        && !designedFaceInstalled(families.mid(0, families.size() - 1)))
        font.setStretch(standInStretch);
    return font;
}

// Whether a line of `font`, descenders included, fits a cell `cell` pixels high.
bool lineFits(const QFont& font, int cell)
{
    return QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral("Xg")).height() <= cell;
}
} // namespace

int measuredPixelSize(QFont font, int largest, int cell)
{
    int size = largest;
    for (; size > 4; --size) {
        font.setPixelSize(size);
        if (lineFits(font, cell))
            break;
    }
    return size;
}

// Measuring each candidate size through QFont has the font system look the face up and open it
// again for every size. Here only the likeliest size, one below the largest, is opened that
// way; the others are read from that face scaled as a raw font, which gives the same ascent and
// descent. A size other than the likeliest is measured through QFont too before it is taken (it
// is the size drawn with, so opened anyway), and if the two ever disagree the sizes below it are
// measured the long way.
int fittedPixelSize(QFont font, int largest, int cell)
{
    if (largest <= 5)
        return measuredPixelSize(font, largest, cell);
    const int likeliest = largest - 1;
    font.setPixelSize(likeliest);
    const bool likeliestFits = lineFits(font, cell);
    QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return likeliestFits ? measuredPixelSize(font, largest, cell) : measuredPixelSize(font, likeliest - 1, cell);
    int size = largest;
    for (; size > 4; --size) {
        if (size == likeliest) {
            if (likeliestFits)
                return size;
            continue;
        }
        raw.setPixelSize(size);
        if (qCeil(raw.ascent() + raw.descent()) <= cell) // a line's height, as QFontMetrics gives it
            break;
    }
    if (size <= 4)
        return size;
    font.setPixelSize(size);
    if (!lineFits(font, cell))
        return measuredPixelSize(font, size - 1, cell);
    return size;
}

// The stand-in faces are taller than the small bitmap face at the same point size, so a label
// box drawn for that face would cut their descenders ("Cognome", "Cod. post."). The stand-in is
// given the largest pixel size whose line (descenders included) fits the bitmap face's cell:
// its size in pixels plus one for the leading. Hinted vertically, so that the strokes across sit
// on whole pixels and small digits stay black instead of a grey blur; not across, where each
// letter's width would be rounded to whole device pixels while the layout places it at a
// fraction of one: on a screen scaled to 125 % or 150 % the rounding piled up into gaps that
// split words ("Sfond i"), and at 100 % it left some blanks no wider than the gaps in a word.
QFont small(double points, bool bold)
{
    QFont font = make({"DejaVu Sans Condensed", "Liberation Sans Narrow", "DejaVu Sans"}, 90, points, bold, false);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !QGuiApplication::primaryScreen())
        return font;
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    const double pixels = points * dpi / 72.0;
    const int cell = qRound(pixels) + 1;
    static QHash<QPair<int, int>, int> fitted; // (cell, bold) -> pixel size
    const QPair<int, int> key(cell, bold ? 1 : 0);
    auto it = fitted.constFind(key);
    if (it == fitted.constEnd())
        it = fitted.insert(key, fittedPixelSize(font, qCeil(pixels), cell));
    font.setPixelSize(*it);
    return font;
}

QFont sansSerif(double points, bool bold, bool italic)
{
    return make({"Liberation Sans", "DejaVu Sans"}, 84, points, bold, italic);
}

QFont serif(double points, bool bold, bool italic)
{
    return make({"Liberation Serif", "DejaVu Serif"}, 74, points, bold, italic);
}

} // namespace Fonts

namespace Controls {

namespace {
// Text colours apply to enabled controls only, so that a disabled control still looks disabled.
void setTextColor(QPalette& pal, QPalette::ColorRole role, const QColor& color)
{
    pal.setColor(QPalette::Active, role, color);
    pal.setColor(QPalette::Inactive, role, color);
}
} // namespace

void place(QWidget* widget, const QString& name, int left, int top, int width, int height)
{
    widget->setObjectName(name);
    if (width > 0 && height > 0)
        widget->setGeometry(Twips::rect(left, top, width, height));
    else
        widget->move(Twips::toPixels(left), Twips::toPixels(top));
}

void setBackground(QWidget* widget, const QColor& color)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, color);
    pal.setColor(QPalette::Base, color);
    pal.setColor(QPalette::Button, color);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

void setForeground(QWidget* widget, const QColor& color)
{
    QPalette pal = widget->palette();
    setTextColor(pal, QPalette::WindowText, color);
    setTextColor(pal, QPalette::Text, color);
    setTextColor(pal, QPalette::ButtonText, color);
    widget->setPalette(pal);
}

void setUpFrame(QGroupBox* box, const QString& name, const QString& caption, int left, int top, int width, int height,
                const QColor& captionColor)
{
    box->setTitle(caption);
    place(box, name, left, top, width, height);
    box->setFont(Fonts::small());
    // The caption takes the colour; the children get their own palette back.
    QPalette pal = box->palette();
    setTextColor(pal, QPalette::WindowText, captionColor);
    box->setPalette(pal);
}

QGroupBox* frame(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width, int height,
                 const QColor& captionColor)
{
    auto* box = new QGroupBox(parent);
    setUpFrame(box, name, caption, left, top, width, height, captionColor);
    return box;
}

QFrame* panel(QWidget* parent, const QString& name, int left, int top, int width, int height)
{
    auto* p = new QFrame(parent);
    place(p, name, left, top, width, height);
    p->setFrameStyle(QFrame::Panel | QFrame::Raised);
    p->setLineWidth(1);
    return p;
}

QLabel* label(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width, int height)
{
    auto* l = new QLabel(caption, parent);
    l->setFont(Fonts::small());
    QPalette pal = l->palette();
    setTextColor(pal, QPalette::WindowText, Qt::black);
    l->setPalette(pal);
    place(l, name, left, top, width, height);
    if (width <= 0 || height <= 0)
        l->adjustSize();
    return l;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                    int height)
{
    auto* b = new QPushButton(caption, parent);
    b->setFont(Fonts::small());
    QPalette pal = b->palette();
    setTextColor(pal, QPalette::ButtonText, Qt::black);
    b->setPalette(pal);
    place(b, name, left, top, width, height);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QPushButton* ellipsisButton(QWidget* parent, const QString& name, int left, int top)
{
    auto* b = button(parent, name, "...", left, top, 252, 252);
    QFont font = Fonts::serif(7.8, true);
    // At this size the bold dots stand one pixel apart and run into a dash: part them.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    b->setFont(font);
    return b;
}

QLineEdit* textBox(QWidget* parent, const QString& name, int left, int top, int width, int height)
{
    auto* t = new QLineEdit(parent);
    t->setFont(Fonts::small());
    QPalette pal = t->palette();
    setTextColor(pal, QPalette::Text, Qt::black);
    t->setPalette(pal);
    place(t, name, left, top, width, height);
    return t;
}

QPlainTextEdit* pathBox(QWidget* parent, const QString& name, int left, int top, int width, int height)
{
    auto* t = new QPlainTextEdit(parent);
    t->setFont(Fonts::small());
    QPalette pal = t->palette();
    setTextColor(pal, QPalette::Text, Qt::black);
    t->setPalette(pal);
    place(t, name, left, top, width, height);
    t->setReadOnly(true);
    // A read-only box that takes the focus shows it by its caret, and the arrows and Home/End then
    // move along a path longer than the box.
    t->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    t->setLineWrapMode(QPlainTextEdit::NoWrap);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackground(t, Colors::Grey);
    return t;
}

} // namespace Controls
