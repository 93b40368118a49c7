#pragma once

#include "calendar/MonthGrid.h"

#include <QDate>
#include <QPointer>
#include <QRect>
#include <Qt>

class ImageBox;
class PictureBox;
class QLineEdit;
class SystemClock;

// A drop-down month calendar over three controls that its owner hands over: a picture
// box (the month grid, see MonthGrid), an image used as its button, and a text box that
// receives the picked date. The owner forwards the pointer events of the picture and of
// the image. The current date is null while Empty; after the first paint it always holds
// a date of the month shown.
class clsComboCal
{
public:
    // `clock` gives the present date when the text box holds no date.
    explicit clsComboCal(const SystemClock* clock);

    void setPictureControl(PictureBox* picture);
    QDate CurrentDate() const;
    void MouseDown(qint16 Button, qint16 Shift, float X, float Y);
    void PaintCalendar(qint16 iNewMonth, qint16 iNewYear);
    void MouseUp(qint16 Button, qint16 Shift, float X, float Y);
    void MouseMove(qint16 Button, qint16 Shift, float X, float Y);
    void setButtonControl(ImageBox* button);
    void setButtonDownPicture(ImageBox* picture);
    void setButtonUpPicture(ImageBox* picture);
    void ButtonMouseDown(qint16 Button, qint16 Shift, float X, float Y);
    void ButtonMouseUp(qint16 Button, qint16 Shift, float X, float Y);
    void ButtonClick();
    // A key pressed while the calendar is open: the arrows move the marked day (Up and Down by a
    // week, into the next or previous month as needed), PgUp and PgDn page the month, Enter picks
    // the marked day as a click on it does, Escape closes as a click outside does. False for a
    // key that means nothing to the calendar, or while it is closed.
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void setTextControl(QLineEdit* text);
    qint16 DateStyle() const;
    void setDateStyle(qint16 style);

    // The geometry of the last paint, for the owner and the tests.
    qint16 displayMonth() const { return m_displayMonth; }
    qint16 displayYear() const { return m_displayYear; }
    qint16 cellWidth() const { return m_grid.cell().width; }
    qint16 cellHeight() const { return m_grid.cell().height; }
    qint16 daysInMonth() const { return static_cast<qint16>(m_grid.daysInMonth()); }
    // The boxes scanned to fill the arrows and to change their look.
    QRect leftArrowBox() const;
    QRect rightArrowBox() const;

private:
    static constexpr qint16 True = -1;
    static constexpr qint16 False = 0;

    void copyUpPicture();
    // The cell of a point, without clamping; false before the first paint.
    bool cellOf(float X, float Y, qint16& row, qint16& col) const;
    // The current date becomes the cell's day, or Empty for a blank cell; true for a day.
    bool takeDayOf(qint16 row, qint16 col);
    void fillArrow(const MonthGrid::Arrow& arrow);
    void swapArrowInk(const MonthGrid::Arrow& arrow, bool pressed);
    void pressedArrowLook(qint16 col, bool pressed);

    const SystemClock* m_clock;

    QPointer<PictureBox> m_picture;
    QPointer<ImageBox> m_button;
    QPointer<ImageBox> m_upPicture;
    QPointer<ImageBox> m_downPicture;
    QPointer<QLineEdit> m_text;
    qint16 m_style = 0;
    qint16 m_displayMonth = 0;
    qint16 m_displayYear = 0;
    QDate m_currentDate; // null: Empty
    MonthGrid m_grid;    // the month shown; empty before the first paint
    qint16 m_downRow = 0, m_downCol = 0;
    qint16 m_arrowPressed = False;
    qint16 m_dayPressed = False;
};
