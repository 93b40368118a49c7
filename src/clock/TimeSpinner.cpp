#include "clock/TimeSpinner.h"

#include <QToolButton>

namespace {
QToolButton* arrowButton(QWidget* parent, const QString& name, Qt::ArrowType arrow, const QString& spoken)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAccessibleName(spoken);
    b->setArrowType(arrow);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true); // held down, it keeps stepping as a scroll bar arrow does
    return b;
}
} // namespace

TimeSpinner::TimeSpinner(QWidget* parent)
    : QWidget(parent)
    , m_up(arrowButton(this, QStringLiteral("up"), Qt::UpArrow, QStringLiteral("Aumenta")))
    , m_down(arrowButton(this, QStringLiteral("down"), Qt::DownArrow, QStringLiteral("Diminuisce")))
{
    setFocusPolicy(Qt::NoFocus);
    connect(m_up, &QToolButton::clicked, this, &TimeSpinner::up);
    connect(m_down, &QToolButton::clicked, this, &TimeSpinner::down);
}

void TimeSpinner::mirror(int value, int top)
{
    m_value = value;
    m_top = top;
}

void TimeSpinner::resizeEvent(QResizeEvent*)
{
    // Two arrows of one size: on an odd height the middle row is left between them.
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, height() - half, width(), half);
}
