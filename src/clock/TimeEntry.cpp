#include "clock/TimeEntry.h"
#include "platform/Texts.h"

#include "platform/Beeper.h"
#include "platform/Dialogs.h"

#include <algorithm>

namespace {

int topFor(int unit)
{
    return unit == 0 ? 24 : 60;
}
} // namespace

TimeEntry::TimeEntry(const Platform& platform, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
{
    m_text.fill(QStringLiteral("00"));
}

QTime TimeEntry::rowTime(Row row) const
{
    int hms[3];
    for (int unit = 0; unit < 3; ++unit) {
        const QString& t = m_text[3 * row + unit];
        const bool digits = std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (t.isEmpty() || t.size() > 2 || !digits)
            return {};
        hms[unit] = t.toInt();
    }
    return QTime::isValid(hms[0], hms[1], hms[2]) ? QTime(hms[0], hms[1], hms[2]) : QTime();
}

bool TimeEntry::keyPress(int, QChar typed)
{
    if (typed >= u'0' && typed <= u'9')
        return true;
    m_platform.beeper->beep();
    return false;
}

void TimeEntry::click(int field)
{
    const Row row = rowOf(field);
    setActive(field + 1);
    // Minutes and seconds widen the range; an hours field leaves it as it is.
    if (unitOf(field) != 0)
        setTop(row, 60);
    bool ok = true;
    const int value = m_text[field].isEmpty() ? 0 : m_text[field].trimmed().toInt(&ok);
    if (!ok || !setSpinnerValue(row, value))
        refuse(field);
}

void TimeEntry::setText(int field, const QString& text)
{
    m_text[field] = text;
    emit textChanged(field, text);
    fieldChange(field);
}

void TimeEntry::edit(int field, const QString& text)
{
    // No key filter sees a paste or an undo: the field's Change alone judges the new text, and it
    // acts on the field that CampoAttivo names, which a paste does not change.
    setText(field, text);
}

void TimeEntry::lostFocus(int field)
{
    const int value = m_spinner[rowOf(field)].value;
    if (value >= 0 && value <= 9)
        setText(field, u'0' + QString::number(value));
    setActive(0);
}

void TimeEntry::arrowUp(Row row)
{
    const Spinner& s = m_spinner[row];
    if (s.value < s.top && !setSpinnerValue(row, s.value + 1))
        refuse(activeFieldOf(row));
}

void TimeEntry::arrowDown(Row row)
{
    const Spinner& s = m_spinner[row];
    if (s.value > SpinnerBottom && !setSpinnerValue(row, s.value - 1))
        refuse(activeFieldOf(row));
}

bool TimeEntry::setSpinnerValue(Row row, int value)
{
    Spinner& s = m_spinner[row];
    if (value < SpinnerBottom || value > s.top)
        return false;
    if (value == s.value)
        return true;
    s.value = value;
    emit spinnerChanged(row, s.value, s.top);
    return spinnerChange(row);
}

// The spinner's Change: writes its value into the row's active field and wraps at the ends.
// Returns false when the value does not fit the active field: an hours field typed as 25 to 60
// while the range still reached 60 (it is 60 until an hours field's Change first narrows it).
// The range then stays as it was and the caller treats the text like any other out-of-range
// value, so "30" in an hours field gets the same message as "75" in a minutes field.
bool TimeEntry::spinnerChange(Row row)
{
    const int field = activeFieldOf(row);
    if (field < 0)
        return true;
    const int unit = unitOf(field);
    const int top = topFor(unit);
    if (m_spinner[row].value > top)
        return false;
    setTop(row, top);
    setText(field, QString::number(m_spinner[row].value));
    if (m_text[field] == QLatin1String("-1"))
        setSpinnerValue(row, top - 1);
    else if (m_text[field] == QString::number(top))
        setSpinnerValue(row, 0);
    return true;
}

// The field's Change: its value goes to the row's spinner; what the spinner cannot take is refused.
void TimeEntry::fieldChange(int field)
{
    const QString& text = m_text[field];
    bool ok = true;
    const int value = text.isEmpty() ? 0 : text.trimmed().toInt(&ok);
    if (!ok || !setSpinnerValue(rowOf(field), value))
        refuse(field);
}

void TimeEntry::refuse(int field)
{
    if (field < 0)
        return;
    m_platform.beeper->beep();
    m_platform.dialogs->messageBox(m_dialogParent, Texts::InvalidFormat, MsgStyle::Critical, Texts::ProductTitle);
    setText(field, QStringLiteral("00"));
}

void TimeEntry::setActive(int active)
{
    m_active = active;
}

void TimeEntry::setTop(Row row, int top)
{
    Spinner& s = m_spinner[row];
    if (s.top == top)
        return;
    s.top = top;
    emit spinnerChanged(row, s.value, s.top);
}

int TimeEntry::activeFieldOf(Row row) const
{
    const int field = m_active - 1;
    return field >= 0 && rowOf(field) == row ? field : -1;
}
