#pragma once

#include "platform/Platform.h"

#include <QObject>
#include <QString>
#include <QTime>
#include <array>

class QWidget;

// The two rows of time fields of "Impostazioni orario" (new system time, alarm time), each of
// three two-digit fields (hours, minutes, seconds) stepped by its row's spinner.
//
// This is the logic without widgets: the frame forwards the fields' key presses, clicks, edits
// and focus losses here and mirrors the texts back. The handlers raise one another the way the
// controls' events do: writing a field's text raises its Change, which sets the row's spinner,
// whose Change (only when its value really changes) writes the active field back.
//
// Fields are numbered 0..5: 0..2 are txtImpostaora(0..2), 3..5 txtImpostallarme(0..2).
// `activeField()` is CampoAttivo: 0 for none, field + 1 otherwise.
class TimeEntry : public QObject
{
    Q_OBJECT

public:
    enum Row { NewTime = 0, Alarm = 1 };

    static constexpr int FieldCount = 6;
    static constexpr int SpinnerBottom = -1;

    TimeEntry(const Platform& platform, QObject* parent = nullptr);

    // Parent window of the error message box.
    void setDialogParent(QWidget* parent) { m_dialogParent = parent; }

    QString text(int field) const { return m_text.at(field); }
    int activeField() const { return m_active; }
    int spinnerValue(Row row) const { return m_spinner.at(row).value; }
    int spinnerTop(Row row) const { return m_spinner.at(row).top; }

    // The time of day each row's fields name; invalid when a field is empty, holds anything but
    // one or two digits, or is out of range (hour 24, minute 60).
    QTime alarmTime() const { return rowTime(Alarm); }
    QTime newTime() const { return rowTime(NewTime); }

    // A typed character; returns whether the field takes it. Anything but a digit is refused
    // with a beep (backspace, Enter and control-key characters such as the paste shortcut too).
    bool keyPress(int field, QChar typed);
    // The field was clicked.
    void click(int field);
    // The field's text was set, by typing or by code; raises the field's Change.
    void setText(int field, const QString& text);
    // The user changed the field's text in the field itself: typed, deleted, pasted or undone.
    // The field's Change, as for any new text: "-1" pasted into the active hours wraps to 23, a
    // text that is no whole number or lies outside the spinner's range is refused with the
    // message; a field that was never clicked stays as it is given (CampoAttivo unchanged).
    void edit(int field, const QString& text);
    // The field lost the keyboard focus.
    void lostFocus(int field);
    // The spinner's arrows: one step toward the top or the bottom end, never past it.
    void arrowUp(Row row);
    void arrowDown(Row row);
    // Sets the spinner's value by code. A value outside the spinner's range is an error: the
    // value is kept and false is returned. A new value raises the spinner's Change; false is
    // also returned when that Change could not take the value (see the .cpp).
    bool setSpinnerValue(Row row, int value);

    static Row rowOf(int field) { return field < 3 ? NewTime : Alarm; }
    static int unitOf(int field) { return field % 3; } // 0 hours, 1 minutes, 2 seconds

signals:
    void textChanged(int field, const QString& text);
    void spinnerChanged(int row, int value, int top);

private:
    struct Spinner
    {
        int value = 0;
        int top = 60;
    };

    QTime rowTime(Row row) const;
    bool spinnerChange(Row row);
    void fieldChange(int field);
    void refuse(int field);
    void setActive(int active);
    void setTop(Row row, int top);
    int activeFieldOf(Row row) const; // the row's field named by CampoAttivo, or -1

    Platform m_platform;
    QWidget* m_dialogParent = nullptr;
    std::array<QString, FieldCount> m_text;
    std::array<Spinner, 2> m_spinner;
    int m_active = 0;
};
