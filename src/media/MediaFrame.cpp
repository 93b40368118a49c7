#include "media/MediaFrame.h"

#include "ui/Controls.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

MediaFrame::MediaFrame(const Platform&, QWidget* parent)
    : QGroupBox(parent)
{
    Controls::setUpFrame(this, "Frame7", "Media control", 168, 2136, 2676, 1980);

    auto* panel = Controls::panel(this, "SSPanel3", 168, 288, 1968, 1464);

    // A picture box shows its picture at its own size from the top-left corner, cut off
    // where the box ends.
    auto* drawing = new QLabel(panel);
    Controls::place(drawing, "pctDisegno", 216, 216, 1536, 1032);
    drawing->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    drawing->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    drawing->setPixmap(QPixmap(":/pictures/bubbles.png"));

    Controls::ellipsisButton(this, "cmdSelMedia", 2232, 1164);
    Controls::ellipsisButton(this, "cmdStopMedia", 2232, 1488);
}
