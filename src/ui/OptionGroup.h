#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QRadioButton;

// The keyboard of a group of option buttons, as every desktop has it: the group is one stop of
// the Tab order, which lands on the selected option, and the arrow keys select the option they
// move to (Left and Up the one before, Right and Down the one after, round from the ends).
// Options are given in the order the arrows go through them.
class OptionGroup : public QObject
{
    Q_OBJECT

public:
    explicit OptionGroup(const QList<QRadioButton*>& options, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Only the selected option (or the first, while none is) is a Tab stop.
    void updateTabStop();

    QList<QPointer<QRadioButton>> m_options;
};
