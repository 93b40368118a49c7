#include "wallpaper/WallpaperFrame.h"

#include "ui/Controls.h"
#include "ui/Pictures.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

WallpaperFrame::WallpaperFrame(const Platform&, QWidget* parent)
    : QGroupBox(parent)
{
    Controls::setUpFrame(this, "Frame6", " Sfondi desk-top", 168, 396, 2676, 1656);

    Pictures::image(this, "imgSfondi", ":/pictures/monitor.svg", 348, 252, 384, 384);

    auto* position = new QCheckBox(this);
    Controls::place(position, "chkWallPos", 948, 336, 1056, 204);
    position->setFont(Fonts::small());
    Controls::setForeground(position, Qt::black); // not the frame's caption colour

    Controls::pathBox(this, "txtFilename", 168, 900, 1992, 564);
    Controls::ellipsisButton(this, "cmdSelezionaWall", 2232, 900);
    Controls::ellipsisButton(this, "cmdNoWall", 2232, 1212);
}
