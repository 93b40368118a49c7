#pragma once

#include <QPoint>
#include <QRect>

// Where the date window goes, in twips: over the right half of the main window, a
// little below its top. `mainWindow` is the main window's outer geometry in twips.
QPoint PosizionaCalendario(const QRect& mainWindow);
