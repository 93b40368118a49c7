#include "addressbook/DataControl.h"

#include "ui/Controls.h"

#include <QLabel>
#include <QToolButton>

DataControl::DataControl(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    m_arrows[0] = arrow("first", "|<");
    m_arrows[1] = arrow("previous", "<");
    m_arrows[2] = arrow("next", ">");
    m_arrows[3] = arrow("last", ">|");
    connect(m_arrows[0], &QToolButton::clicked, this, &DataControl::moveFirst);
    connect(m_arrows[1], &QToolButton::clicked, this, &DataControl::movePrevious);
    connect(m_arrows[2], &QToolButton::clicked, this, &DataControl::moveNext);
    connect(m_arrows[3], &QToolButton::clicked, this, &DataControl::moveLast);

    m_caption = new QLabel(this);
    m_caption->setObjectName("caption");
    m_caption->setFont(Fonts::small());
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QString DataControl::text() const
{
    return m_caption->text();
}

void DataControl::setText(const QString& caption)
{
    m_caption->setText(caption);
}

QToolButton* DataControl::arrow(const QString& name, const QString& caption)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setFont(Fonts::small(6.6, true));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Square arrows at both ends, the caption in between, as the control is sized.
void DataControl::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const QRect inside = contentsRect();
    const int side = inside.height();
    for (int i = 0; i < 4; ++i) {
        const int left = i < 2 ? inside.left() + i * side : inside.right() + 1 - (4 - i) * side;
        m_arrows[i]->setGeometry(left, inside.top(), side, side);
    }
    m_caption->setGeometry(inside.left() + 2 * side + 2, inside.top(), inside.width() - 4 * side - 4, side);
}
