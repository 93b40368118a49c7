#pragma once

#include <QDate>
#include <QPointer>
#include <QRect>

class ImageBox;
class PictureBox;
class QLineEdit;
class SystemClock;

// A drop-down month calendar over three controls that its owner hands over: a picture
// box (the month grid), an image used as its button, and a text box that receives the
// picked date. The owner forwards the pointer events of the picture and of the image.
//
// The grid is 8 rows by 7 columns of equal cells: row 0 holds the arrows to the
// previous and next month and the title, row 1 the weekday initials, rows 2 to 7 the
// days. The current date is null while Empty; after the first paint it always holds a
// date of the month shown.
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
    void setTextControl(QLineEdit* text);
    qint16 DateStyle() const;
    void setDateStyle(qint16 style);

    // The geometry of the last paint, for the owner and the tests.
    qint16 displayMonth() const { return DisplayMonth; }
    qint16 displayYear() const { return DisplayYear; }
    qint16 cellWidth() const { return CellWidth; }
    qint16 cellHeight() const { return CellHeight; }
    qint16 daysInMonth() const { return DaysInMonth; }
    // The boxes scanned to fill the arrows and to change their look.
    QRect leftArrowBox() const;
    QRect rightArrowBox() const;

private:
    static constexpr qint16 True = -1;
    static constexpr qint16 False = 0;

    void copyUpPicture();
    // The cell of a point, without clamping; false before the first paint.
    bool cellOf(float X, float Y, qint16& row, qint16& col) const;
    // The day of a cell of the month shown; valid when 1 to DaysInMonth.
    qint16 dayOfCell(qint16 row, qint16 col) const;
    // The current date becomes the cell's day, or Empty for a blank cell; true for a day.
    bool takeDayOf(qint16 row, qint16 col);
    void fillArrow(int fromX, int toX, int fromY, int toY);
    void swapArrowInk(int fromX, int toX, int fromY, int toY, bool pressed);
    void pressedArrowLook(qint16 col, bool pressed);

    const SystemClock* m_clock;

    QPointer<PictureBox> m_picture;
    QPointer<ImageBox> m_button;
    QPointer<ImageBox> m_upPicture;
    QPointer<ImageBox> m_downPicture;
    QPointer<QLineEdit> m_text;
    qint16 m_style = 0;
    qint16 CellWidth = 0;
    qint16 CellHeight = 0;
    qint16 DisplayMonth = 0;
    qint16 DisplayYear = 0;
    QDate m_currentDate; // null: Empty
    qint16 DaysInMonth = 0; // 0: Empty, before the first paint
    qint16 LeftArrowX1 = 0, LeftArrowY1 = 0;
    qint16 LeftArrowX2 = 0, LeftArrowY2 = 0;
    qint16 LeftArrowX3 = 0, LeftArrowY3 = 0;
    qint16 RightArrowX1 = 0, RightArrowY1 = 0;
    qint16 RightArrowX2 = 0, RightArrowY2 = 0;
    qint16 RightArrowX3 = 0, RightArrowY3 = 0;
    qint16 DownRow = 0, DownCol = 0;
    qint16 ArrowPressed = False;
    qint16 DayPressed = False;
};
