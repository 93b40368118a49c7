#include "ui/WindowPlacement.h"

#include "platform/ScreenMetrics.h"
#include "platform/WholeNumbers.h"

#include <QWidget>

#include <cmath>

namespace WindowPlacement {

QPoint centredTwips(double screenWidth, double screenHeight, double windowWidth, double windowHeight)
{
    return QPoint(static_cast<int>(Whole::div(screenWidth - windowWidth, 2)),
                  static_cast<int>(Whole::div(screenHeight - windowHeight, 2)));
}

void centre(QWidget* window, const ScreenMetrics& screen)
{
    const double tppX = screen.twipsPerPixelX();
    const double tppY = screen.twipsPerPixelY();
    const QSize size = window->frameGeometry().size();
    const QPoint twips = centredTwips(screen.widthTwips(), screen.heightTwips(), size.width() * tppX,
                                      size.height() * tppY);
    const int left = static_cast<int>(std::lround(twips.x() / tppX));
    const int top = static_cast<int>(std::lround(twips.y() / tppY));
    window->move(left, window->y());
    window->move(left, top);
}

} // namespace WindowPlacement
