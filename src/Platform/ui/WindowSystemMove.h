#pragma once

#include <QPoint>

class QWindow;

// Hands the move of a window to the window system once the user's drag on its background has
// begun (the pointer went the drag distance with the button held), so that the window follows
// the pointer from the point where the button went down: the travel the drag needed to begin
// is not lost.
//
// On X11 the window manager is asked to move the window as from |pressedGlobal| (the request
// names the point its move follows the pointer from; QWindow::startSystemMove() names the
// pointer's last place, which a drag has already left). Elsewhere (Wayland, where the point
// is the compositor's own) it is QWindow::startSystemMove(). Main thread.
namespace WindowSystemMove {

// False when the window system takes no move: the caller moves the window itself.
bool start(QWindow* window, QPoint pressedGlobal);

} // namespace WindowSystemMove
