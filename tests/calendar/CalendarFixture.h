#pragma once

#include "calendar/clsComboCal.h"
#include "ui/ImageBox.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"

#include <FakeClock.h>

#include <QFontMetrics>
#include <QLineEdit>
#include <QWidget>

// The calendar's controls laid out as in the date window, all on one container, with
// a font whose line is 13 pixels high.
struct CalendarFixture
{
    FakeClock clock;
    QWidget window;
    PictureBox* picture = new PictureBox(&window);
    QLineEdit* text = new QLineEdit(&window);
    ImageBox* button = new ImageBox(&window);
    ImageBox* up = new ImageBox(&window);
    ImageBox* down = new ImageBox(&window);
    clsComboCal combo{&clock};

    CalendarFixture()
    {
        Twips::setPerPixel(15);
        window.resize(400, 300);
        text->setGeometry(Twips::rect(252, 504, 876, 252));
        button->setGeometry(Twips::rect(1188, 504, 252, 228));
        picture->setGeometry(Twips::rect(5760, 720, 375, 1815));
        picture->hide();
        QFont font(QStringLiteral("DejaVu Sans"));
        for (int px = 8; px < 20; ++px) {
            font.setPixelSize(px);
            if (QFontMetrics(font).height() == 13)
                break;
        }
        picture->setFont(font);
        QPixmap upPicture(20, 20), downPicture(20, 20);
        upPicture.fill(Qt::green);
        downPicture.fill(Qt::red);
        up->setPicture(upPicture);
        down->setPicture(downPicture);
        combo.setPictureControl(picture);
        combo.setButtonControl(button);
        combo.setButtonDownPicture(down);
        combo.setButtonUpPicture(up);
        combo.setTextControl(text);
        window.show();
    }

    // Centre of a cell, in the picture's pixels.
    QPointF cellCentre(double row, double col) const
    {
        return {(col + 0.5) * combo.cellWidth(), (row + 0.5) * combo.cellHeight()};
    }
    // The cell where a day of the month shown stands on an ordinary month calendar.
    QPoint cellOfDay(int day) const
    {
        const QDate first(combo.displayYear(), combo.displayMonth(), 1);
        const int index = first.dayOfWeek() % 7 + day - 1; // Sunday first
        return {index % 7, 2 + index / 7};
    }
    QRgb face() const { return picture->palette().color(QPalette::Button).rgb(); }
    QRgb shadow() const { return picture->palette().color(QPalette::Dark).rgb(); }
    QRgb at(double x, double y) const { return picture->point(x, y).rgb(); }
    // Whether anything but the background is drawn inside a cell (its edges left out).
    bool inked(int row, int col) const
    {
        const int w = combo.cellWidth(), h = combo.cellHeight();
        for (int y = row * h + 2; y <= (row + 1) * h - 2; ++y)
            for (int x = col * w + 2; x <= (col + 1) * w - 2; ++x)
                if (at(x, y) != face())
                    return true;
        return false;
    }
};
