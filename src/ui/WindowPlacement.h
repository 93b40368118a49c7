#pragma once

#include <QPoint>

class QWidget;
class ScreenMetrics;

namespace WindowPlacement {

// Top-left corner, in twips, that centres a window of the given size on the screen:
// whole(screen - window) \ 2 on each axis. A window larger than the screen gets a
// negative position.
QPoint centredTwips(double screenWidth, double screenHeight, double windowWidth, double windowHeight);

// Moves a top-level window to the centre of the screen, left before top.
void centre(QWidget* window, const ScreenMetrics& screen);

} // namespace WindowPlacement
