#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

// The look of a data control: the record arrows first, previous, next and last around
// its caption. It only reports which arrow was pressed; the archive moves the records.
class DataControl : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit DataControl(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& caption);

signals:
    void moveFirst();
    void movePrevious();
    void moveNext();
    void moveLast();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* arrow(const QString& name, const QString& caption);

    QToolButton* m_arrows[4] = {};
    QLabel* m_caption = nullptr;
};
