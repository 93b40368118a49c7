/*
 * A scrollable read-only view that draws a ViewedText line by line, only for the rows and columns
 * in sight. Opening indexes the first megabyte at once. A zero-interval timer then runs indexStep,
 * which indexes 4 MiB per tick and refreshes the scroll bars and viewport until the text reports
 * complete. The scroll bars hold a line number and a column; offsetAt turns a pointer position
 * into a byte offset through them. Mouse events set m_anchor and m_cursor, the ordered pair of
 * which is the selection that paintEvent highlights and copy puts on the clipboard.
 */
#include "cipher/TextView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace {

// Bytes indexed before the first page shows, and at each step after it: a step
// takes a few milliseconds, so events go on being handled between steps.
constexpr qint64 FirstStep = 1 << 20;
constexpr qint64 Step = 4 << 20;
// Left padding in pixels: paintEvent draws at it, offsetAt subtracts it, and column counts use the
// viewport width minus it.
constexpr int Margin = 4;

} // namespace

TextView::TextView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    // One width for every character makes columns and pixels a product.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Strong focus lets the arrow, page and copy keys reach the widget after a click or a tab.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setCursor(Qt::IBeamCursor);
    // With an interval of 0 the timer fires whenever the event queue is idle, so indexing runs
    // between events.
    m_indexer.setInterval(0);
    connect(&m_indexer, &QTimer::timeout, this, &TextView::indexStep);
}

int TextView::open(const QByteArray& path)
{
    m_indexer.stop();
    // The new text is built apart and replaces the shown one only once it opens, so a failed open
    // leaves the current text and selection in place.
    auto text = std::make_unique<ViewedText>();
    if (const int error = text->open(path))
        return error;
    m_text = std::move(text);
    m_anchor = m_cursor = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    // indexMore returns true once the text is complete, so the timer starts only when the first
    // step did not reach the end.
    if (!m_text->indexMore(FirstStep))
        m_indexer.start();
    updateScrollBars();
    viewport()->update();
    return 0;
}

void TextView::indexStep()
{
    // The timer stops both when there is no text and when this step completes it. The bars are
    // refreshed on each tick because the line count and the longest line grow as indexing goes on.
    if (!m_text || m_text->indexMore(Step))
        m_indexer.stop();
    updateScrollBars();
    viewport()->update();
}

void TextView::finishIndexing()
{
    // The work is in the condition: it runs steps until indexMore reports complete, and returns at
    // once when there is no text.
    while (m_text && !m_text->indexMore(Step)) {
    }
    m_indexer.stop();
    updateScrollBars();
}

QString TextView::toPlainText()
{
    finishIndexing();
    return m_text ? m_text->text(0, m_text->end()) : QString();
}

int TextView::lineHeight() const
{
    // The floor of 1 keeps the divisions by line height and cell width in this file from dividing
    // by zero.
    return std::max(1, fontMetrics().lineSpacing());
}

int TextView::charWidth() const
{
    return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('M')));
}

void TextView::updateScrollBars()
{
    const int visibleLines = std::max(1, viewport()->height() / lineHeight());
    const qint64 lines = lineCount();
    verticalScrollBar()->setRange(0, int(std::clamp<qint64>(lines - visibleLines, 0, INT_MAX)));
    verticalScrollBar()->setPageStep(visibleLines);
    verticalScrollBar()->setSingleStep(1);
    // Columns, not pixels: a line of a gigabyte still fits the bar's range.
    const int visibleColumns = std::max(1, (viewport()->width() - Margin) / charWidth());
    const qint64 longest = m_text ? m_text->longestLine() : 0;
    // The +1 brings the column just past the longest line into reach. For example, a longest line
    // of 100 with 80 columns visible gives a maximum of 21, which shows columns 21 to 100.
    horizontalScrollBar()->setRange(0, int(std::clamp<qint64>(longest - visibleColumns + 1, 0, INT_MAX)));
    horizontalScrollBar()->setPageStep(visibleColumns);
    horizontalScrollBar()->setSingleStep(1);
}

void TextView::paintEvent(QPaintEvent*)
{
    if (!m_text)
        return;
    QPainter painter(viewport());
    const QFontMetrics metrics(font());
    const int height = lineHeight(), width = charWidth();
    const qint64 firstColumn = horizontalScrollBar()->value();
    // The +2 covers a column cut by the right edge, so the slice reaches the edge.
    const qint64 columns = (viewport()->width() - Margin) / width + 2;
    const qint64 selStart = selectionStart(), selEnd = selectionEnd();
    const QPalette& pal = palette();
    int y = 0;
    for (qint64 line = verticalScrollBar()->value(); line < lineCount() && y < viewport()->height();
         ++line, y += height) {
        qint64 from = 0, to = 0;
        // from and to receive the byte range the slice covers, which is compared with the
        // selection's byte offsets below.
        const QString slice = m_text->lineSlice(line, firstColumn, columns, &from, &to);
        const int baseline = y + metrics.ascent();
        painter.setPen(pal.color(QPalette::Text));
        // The test is selStart <= to, not <, so a selection that starts at the line's end still
        // paints the cell of its line feed.
        if (selStart < selEnd && selStart <= to && selEnd > from) {
            // The selection's ends measured on the line as it is drawn, in one piece: tabs and
            // characters wider or narrower than the font's cell take their real width.
            const qint64 a = std::clamp(selStart, from, to), b = std::clamp(selEnd, from, to);
            // Decoding the bytes from the slice's start up to a gives their length in UTF-16
            // units, so slice.left cuts at the same character that the byte offset names.
            const int x0 = Margin + metrics.horizontalAdvance(slice.left(m_text->text(from, a).size()));
            int x1 = Margin + metrics.horizontalAdvance(slice.left(m_text->text(from, b).size()));
            // A selection that runs on past the line's end takes in its line feed.
            if (selEnd > to && b == to && to < m_text->end())
                x1 += width;
            const QRect selected(x0, y, x1 - x0, height);
            painter.fillRect(selected, pal.color(QPalette::Highlight));
            // The text is drawn twice: first in the normal colour, then clipped to the highlight
            // in the highlighted colour. A glyph that straddles the selection's edge is split
            // there.
            painter.drawText(Margin, baseline, slice);
            // save and restore keep the clip from carrying on to the following lines.
            painter.save();
            painter.setClipRect(selected);
            painter.setPen(pal.color(QPalette::HighlightedText));
            painter.drawText(Margin, baseline, slice);
            painter.restore();
        } else {
            painter.drawText(Margin, baseline, slice);
        }
    }
}

void TextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The lines and columns in sight depend on the viewport's size, so the ranges are recomputed
    // after the base class has resized it.
    updateScrollBars();
}

qint64 TextView::offsetAt(const QPoint& pos)
{
    if (!m_text)
        return 0;
    const qint64 line = std::clamp<qint64>(verticalScrollBar()->value() + pos.y() / lineHeight(), 0, lineCount() - 1);
    const qint64 first = horizontalScrollBar()->value();
    const int width = charWidth();
    // Takes the same slice width as paintEvent, so the hit test measures the text as it was drawn.
    const QString slice = m_text->lineSlice(line, first, (viewport()->width() - Margin) / width + 2);
    // Where each character of the line as drawn starts (a character outside the BMP is two
    // UTF-16 units), and the end.
    std::vector<int> starts{0};
    // For example, the slice "ab" gives starts {0, 1, 2}; a surrogate pair adds a single entry.
    for (int i = 0; i < slice.size();) {
        i += slice.at(i).isHighSurrogate() && i + 1 < slice.size() && slice.at(i + 1).isLowSurrogate() ? 2 : 1;
        starts.push_back(i);
    }
    const QFontMetrics metrics(font());
    const auto x = [&](size_t k) { return metrics.horizontalAdvance(slice.left(starts[k])); };
    const int target = pos.x() - Margin;
    const size_t last = starts.size() - 1;
    qint64 column;
    // Past the last character, the distance is counted in cells rounded to the nearest. For
    // example, with a cell of 8 pixels, a target 20 pixels right of the text gives (20 + 4) / 8 =
    // 3 columns beyond it.
    if (target >= x(last)) {
        // Past the characters shown: in cells, as far as the line goes.
        column = qint64(last) + std::max(0, (target - x(last) + width / 2) / width);
    } else {
        // The first character boundary at or right of the pointer, or the one before it if
        // that one is nearer.
        size_t lo = 0, hi = last;
        // Binary search for the first boundary whose x is not left of the target, which works
        // because x(k) grows with k.
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (x(mid) < target)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo > 0 && target - x(lo - 1) < x(lo) - target)
            --lo;
        column = qint64(lo);
    }
    // The column is relative to the slice, so the horizontal scroll position is added.
    // offsetOfColumn gives the line's end when the column lies beyond it.
    return m_text->offsetOfColumn(line, first + column);
}

void TextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    m_cursor = offsetAt(event->position().toPoint());
    // Without Shift the anchor moves too, which empties the selection. With Shift the old anchor
    // stays and the selection extends.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_cursor;
    viewport()->update();
}

void TextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(event);
    // A drag moves only the cursor, so the selection runs from where the press left the anchor.
    m_cursor = offsetAt(event->position().toPoint());
    viewport()->update();
}

void TextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    event->accept(); // the selection is already where the pointer left it
}

QString TextView::selectedText() const
{
    return m_text ? m_text->text(selectionStart(), selectionEnd()) : QString();
}

void TextView::selectAll()
{
    // Completes the index first, so that end() is the whole text and not just the bytes indexed so
    // far.
    finishIndexing();
    m_anchor = 0;
    m_cursor = m_text ? m_text->end() : 0;
    viewport()->update();
}

bool TextView::copy()
{
    // Too large a selection emits copyRefused and leaves the clipboard as it was. An empty
    // selection returns true without touching the clipboard.
    if (selectionEnd() - selectionStart() > MaxCopy) {
        emit copyRefused();
        return false;
    }
    if (selectionEnd() > selectionStart())
        QApplication::clipboard()->setText(selectedText());
    return true;
}

void TextView::keyPressEvent(QKeyEvent* event)
{
    // The standard Copy and SelectAll sequences are checked before the keys below.
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    // These keys only scroll and never move the cursor or the selection. Home and End go to the
    // first and last line, not to a column. Any other key goes to the base class.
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
