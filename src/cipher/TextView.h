#pragma once

#include <QAbstractScrollArea>
#include <QList>

// A read-only view of a long plain text: it keeps the text and where each line starts,
// and draws only the lines in sight, so a file of many megabytes opens at once.
class TextView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TextView(QWidget* parent = nullptr);

    void setPlainText(const QString& text);
    const QString& toPlainText() const { return m_text; }
    qsizetype lineCount() const { return m_lineStarts.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStringView line(qsizetype index) const;
    void updateScrollBars();

    QString m_text;
    QList<qsizetype> m_lineStarts;
    qsizetype m_longestLine = 0; // in characters
};
