/*
 * Offsets the date window from the main window's corner by half the width less a sixtieth, and a
 * fifth of the height less a fourteenth.
 */
#include "calendar/PosizionaCalendario.h"

#include "platform/WholeNumbers.h"

QPoint PosizionaCalendario(const QRect& mainWindow)
{
    const double w = mainWindow.width(), h = mainWindow.height();
    const auto left = mainWindow.left() + Whole::div(w, 2) - Whole::div(w, 60);
    const auto top = mainWindow.top() + Whole::div(h, 5) - Whole::div(h, 14);
    return QPoint(static_cast<int>(left), static_cast<int>(top));
}
