#pragma once

#include <QPoint>

#include <functional>

class QWidget;
class ScreenMetrics;
class Timers;

namespace WindowPlacement {

// Top-left corner, in twips, that centres a window of the given size on the screen:
// whole(screen - window) \ 2 on each axis. A window larger than the screen gets a
// negative position.
QPoint centredTwips(double screenWidth, double screenHeight, double windowWidth, double windowHeight);

// Moves a top-level window to the centre of the screen, left before top, by its outer size
// (the window manager's frame included), and keeps it there as the frame becomes known.
void centre(QWidget* window, const ScreenMetrics& screen, Timers& timers);

// Puts the outer top-left corner of a top-level window (its frame's, where the window manager
// gives it one) at the point `where` returns, now and again whenever the frame appears or
// changes its size: on X11 the frame's extents are known only once the window is mapped, so a
// window placed before that would sit off by its title bar. The window also comes back to the
// same place when it is shown again after being hidden. Once the user moves the window, it
// is left where the user put it. The watch for the frame takes its timer from `timers`.
void keepPlaced(QWidget* window, Timers& timers, std::function<QPoint()> where);

} // namespace WindowPlacement
