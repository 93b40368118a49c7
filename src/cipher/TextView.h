#pragma once

#include "cipher/ViewedText.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <memory>

// A read-only view of a file's text of any size: it reads the file on demand and draws
// only what is in sight, so the cost of a page depends on the window, not on the
// file's or the line's length. The lines become known in steps between events, so the
// window answers at once. Selection with the mouse (Shift+click extends it), Ctrl+A
// selects all, Ctrl+C copies.
class TextView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // The most text that one copy puts on the clipboard.
    static constexpr qint64 MaxCopy = 64 * 1024 * 1024;

    explicit TextView(QWidget* parent = nullptr);

    // Shows the file; returns 0 or the errno value of the failure (-1: not a regular file).
    int open(const QByteArray& path);

    // Reads the rest of the file's lines now (tests; the view does it between events).
    void finishIndexing();
    // The whole shown text: for tests and small files only.
    QString toPlainText();
    qint64 lineCount() const { return m_text ? m_text->lineCount() : 1; }

    // Selection in bytes of the file; empty when from == to.
    qint64 selectionStart() const { return std::min(m_anchor, m_cursor); }
    qint64 selectionEnd() const { return std::max(m_anchor, m_cursor); }
    QString selectedText() const;
    void selectAll();
    // Puts the selection on the clipboard; false, with nothing copied, when it is larger
    // than MaxCopy bytes.
    bool copy();

signals:
    void copyRefused();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void indexStep();
    void updateScrollBars();
    int lineHeight() const;
    int charWidth() const;
    qint64 offsetAt(const QPoint& pos);

    std::unique_ptr<ViewedText> m_text;
    QTimer m_indexer;
    qint64 m_anchor = 0, m_cursor = 0;
};
