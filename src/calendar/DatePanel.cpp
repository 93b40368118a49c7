/*
 * Builds a raised, framed label placed by name in twips under its parent, with its caption centred
 * in black 8-point sans-serif type.
 */
#include "calendar/DatePanel.h"

#include "ui/Controls.h"

#include <QLabel>

QLabel* datePanel(QWidget* parent, const QString& name, int left, int top, int width, int height)
{
    auto* panel = new QLabel(parent);
    Controls::place(panel, name, left, top, width, height);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFont(Fonts::sansSerif(8));
    Controls::setForeground(panel, Qt::black);
    return panel;
}
