#include "ui/ClassicStyle.h"

#include "ui/Controls.h"

#include <algorithm>

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

namespace {

// A standard icon of the base style, fetched from it the first time it is needed.
class DeferredIcon : public QIconEngine
{
public:
    DeferredIcon(QStyle* style, QStyle::StandardPixmap which, bool rightToLeft)
        : m_style(style)
        , m_which(which)
        , m_rightToLeft(rightToLeft)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredIcon"); }
    QIconEngine* clone() const override
    {
        auto* copy = new DeferredIcon(m_style, m_which, m_rightToLeft);
        copy->m_icon = m_icon;
        copy->m_made = m_made;
        return copy;
    }

private:
    const QIcon& icon()
    {
        if (!m_made && m_style) {
            QStyleOption option;
            option.direction = m_rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
            m_icon = m_style->standardIcon(m_which, &option);
            m_made = true;
        }
        return m_icon;
    }

    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    bool m_rightToLeft;
    bool m_made = false;
    QIcon m_icon;
};

} // namespace

ClassicStyle::ClassicStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows")))
{
}

QPalette ClassicStyle::classicPalette()
{
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    QPalette pal;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Window, Colors::Grey);
        pal.setColor(group, QPalette::Button, Colors::Grey);
        pal.setColor(group, QPalette::Base, white);
        pal.setColor(group, QPalette::AlternateBase, Colors::LightGrey);
        pal.setColor(group, QPalette::Light, white);
        pal.setColor(group, QPalette::Midlight, QColor(0xDF, 0xDF, 0xDF));
        pal.setColor(group, QPalette::Mid, QColor(0xA0, 0xA0, 0xA0));
        pal.setColor(group, QPalette::Dark, Colors::DarkGrey);
        pal.setColor(group, QPalette::Shadow, black);
        pal.setColor(group, QPalette::WindowText, black);
        pal.setColor(group, QPalette::Text, black);
        pal.setColor(group, QPalette::ButtonText, black);
        pal.setColor(group, QPalette::BrightText, white);
        pal.setColor(group, QPalette::Highlight, Colors::Navy);
        pal.setColor(group, QPalette::HighlightedText, white);
        pal.setColor(group, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
        pal.setColor(group, QPalette::ToolTipText, black);
        pal.setColor(group, QPalette::PlaceholderText, Colors::DarkGrey);
        pal.setColor(group, QPalette::Link, Colors::Navy);
        pal.setColor(group, QPalette::LinkVisited, Colors::Maroon);
    }
    // A disabled control keeps its edges; its text and arrows turn grey (drawn with a white
    // shadow), and a disabled field shows the face colour.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Mid})
        pal.setColor(QPalette::Disabled, role, Colors::DarkGrey);
    pal.setColor(QPalette::Disabled, QPalette::Base, Colors::Grey);
    pal.setColor(QPalette::Disabled, QPalette::Highlight, Colors::DarkGrey);
    return pal;
}

void ClassicStyle::install()
{
    QApplication::setStyle(new ClassicStyle);
    QApplication::setPalette(classicPalette());
}

QPalette ClassicStyle::standardPalette() const
{
    return classicPalette();
}

int ClassicStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    if (hint == SH_LineEdit_PasswordCharacter)
        return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void ClassicStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                                const QString& text, QPalette::ColorRole textRole) const
{
    if (enabled || text.isEmpty() || textRole == QPalette::NoRole) {
        QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
        return;
    }
    // Engraved: the white shadow one pixel down and right, the grey text over it.
    painter->save();
    painter->setPen(pal.color(QPalette::Disabled, QPalette::Light));
    painter->drawText(rect.translated(1, 1), flags, text);
    painter->setPen(pal.color(QPalette::Disabled, textRole));
    painter->drawText(rect, flags, text);
    painter->restore();
}

void ClassicStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    // The base style places a check box's focus rectangle by its own rule, which for a box without
    // a caption runs over the box's edges: it is drawn here where subElementRect says.
    const auto* box = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element == CE_CheckBox && box && box->text.isEmpty() && box->icon.isNull() && (box->state & State_HasFocus)) {
        QStyleOptionButton plain = *box;
        plain.state &= ~State_HasFocus;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(*box);
        focus.rect = proxy()->subElementRect(SE_CheckBoxFocusRect, box, widget);
        proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QRect ClassicStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    QRect r = QProxyStyle::subElementRect(element, option, widget);
    if (element == SE_CheckBoxFocusRect) {
        // A box without a caption has its focus rectangle where the caption would begin, as
        // classic controls draw it around an empty caption: the box keeps its edges and mark.
        const auto* box = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (box && box->text.isEmpty() && box->icon.isNull()) {
            const QRect contents = proxy()->subElementRect(SE_CheckBoxContents, option, widget);
            const int height = std::min(option->fontMetrics.height() + 2, option->rect.height());
            const int width = option->fontMetrics.horizontalAdvance(QLatin1Char(' ')) + 2;
            return QRect(contents.left() + 1, option->rect.top() + (option->rect.height() - height) / 2, width, height);
        }
        return r;
    }
    if (element != SE_PushButtonFocusRect)
        return r;
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (!button || button->text.isEmpty())
        return r;
    // On a small square button the usual inset rectangle would run through the caption:
    // draw it just inside the raised edges instead, around the caption.
    const QRect text = option->fontMetrics.boundingRect(r, Qt::AlignCenter | Qt::TextShowMnemonic, button->text);
    if (r.adjusted(1, 1, -1, -1).contains(text))
        return r;
    const int edge = proxy()->pixelMetric(PM_DefaultFrameWidth, option, widget);
    return option->rect.adjusted(edge, edge, -edge, -edge);
}

QIcon ClassicStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    // The message boxes' icons are drawings of our own, drawn at the screen's pixels at any scale:
    // the base style's are small bitmaps, blurred or blocky once scaled.
    switch (standardIcon) {
    case SP_MessageBoxCritical: return QIcon(QStringLiteral(":/pictures/msg-critical.svg"));
    case SP_MessageBoxWarning: return QIcon(QStringLiteral(":/pictures/msg-exclamation.svg"));
    case SP_MessageBoxInformation: return QIcon(QStringLiteral(":/pictures/msg-information.svg"));
    case SP_MessageBoxQuestion: return QIcon(QStringLiteral(":/pictures/msg-question.svg"));
    default: break;
    }
    const bool rightToLeft = option ? option->direction == Qt::RightToLeft
                                    : (widget ? widget->isRightToLeft() : QApplication::isRightToLeft());
    return QIcon(new DeferredIcon(baseStyle(), standardIcon, rightToLeft));
}
