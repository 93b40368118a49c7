#include "cipher/TextView.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // One width for every character makes the longest line's width a product.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    setPlainText(QString());
}

void TextView::setPlainText(const QString& text)
{
    m_text = text;
    m_lineStarts.clear();
    m_lineStarts.append(0);
    m_longestLine = 0;
    const QChar* data = m_text.constData();
    for (qsizetype i = 0; i < m_text.size(); ++i)
        if (data[i] == QLatin1Char('\n')) {
            m_longestLine = std::max(m_longestLine, i - m_lineStarts.last());
            m_lineStarts.append(i + 1);
        }
    m_longestLine = std::max(m_longestLine, m_text.size() - m_lineStarts.last());
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

QStringView TextView::line(qsizetype index) const
{
    const qsizetype start = m_lineStarts[index];
    qsizetype end = index + 1 < m_lineStarts.size() ? m_lineStarts[index + 1] - 1 : m_text.size();
    if (end > start && m_text[end - 1] == QLatin1Char('\r'))
        --end;
    return QStringView(m_text).mid(start, end - start);
}

void TextView::updateScrollBars()
{
    const QFontMetrics metrics(font());
    const int lineHeight = std::max(1, metrics.lineSpacing());
    const int visibleLines = std::max(1, viewport()->height() / lineHeight);
    verticalScrollBar()->setRange(0, int(std::max<qsizetype>(0, lineCount() - visibleLines)));
    verticalScrollBar()->setPageStep(visibleLines);
    verticalScrollBar()->setSingleStep(1);
    const qsizetype width = m_longestLine * metrics.horizontalAdvance(QLatin1Char('M')) + 8;
    horizontalScrollBar()->setRange(0, int(std::min<qsizetype>(INT_MAX, std::max<qsizetype>(0, width - viewport()->width()))));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(metrics.horizontalAdvance(QLatin1Char('M')));
}

void TextView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QFontMetrics metrics(font());
    const int lineHeight = std::max(1, metrics.lineSpacing());
    const int x = 4 - horizontalScrollBar()->value();
    int y = metrics.ascent();
    for (qsizetype i = verticalScrollBar()->value(); i < lineCount() && y - metrics.ascent() < viewport()->height();
         ++i, y += lineHeight)
        painter.drawText(x, y, line(i).toString());
}

void TextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TextView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up: v->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Down: v->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_PageUp: v->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_PageDown: v->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_Left: h->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Right: h->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_Home: v->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case Qt::Key_End: v->triggerAction(QAbstractSlider::SliderToMaximum); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
}
