#pragma once

#include <QWidget>

class QToolButton;

// The small vertical spinner beside a row of time fields: an up and a down arrow button. It takes
// no keyboard focus, so clicking it leaves the focus in the field being edited. The value and
// range it stands for live in TimeEntry; they are mirrored here for whoever inspects the control.
class TimeSpinner : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int value READ value)
    Q_PROPERTY(int top READ top)
    Q_PROPERTY(int bottom READ bottom)

public:
    explicit TimeSpinner(QWidget* parent = nullptr);

    int value() const { return m_value; }
    int top() const { return m_top; }
    int bottom() const { return m_bottom; }
    void mirror(int value, int top);

signals:
    void up();
    void down();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
    int m_value = 0;
    int m_top = 60;
    int m_bottom = -1;
};
