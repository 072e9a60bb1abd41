// A press on it moves its window: the window manager moves it, or, without one (the window
// system refuses startSystemMove()), the window follows the pointer itself. A release that
// reaches the area ends a move the window manager was asked for (WindowMove), so a quick
// click never leaves the window on the pointer.
import QtQuick
import Halvik 1.0

MouseArea {
    id: area

    // Pointer and window positions on the screen when a move of our own began.
    property point pressedAt
    property point startedAt
    property bool selfMoving: false
    property bool systemMoving: false

    // A release that reaches the area came before the window manager took the pointer: the
    // move it was asked for ends. Qt cancels the press when the manager takes the pointer,
    // which leaves its move going.
    function endMove(released) {
        if (systemMoving)
            WindowMove.endSystemMove(area.Window.window, released)
        systemMoving = false
        selfMoving = false
    }

    onPressed: mouse => {
        const window = area.Window.window;
        systemMoving = window !== null && WindowMove.startSystemMove(window);
        selfMoving = window !== null && !systemMoving;
        if (selfMoving) {
            pressedAt = mapToGlobal(mouse.x, mouse.y);
            startedAt = Qt.point(window.x, window.y);
        }
    }
    onPositionChanged: mouse => {
        const window = area.Window.window;
        if (!selfMoving || window === null) return;
        const at = mapToGlobal(mouse.x, mouse.y);
        window.x = startedAt.x + at.x - pressedAt.x;
        window.y = startedAt.y + at.y - pressedAt.y;
    }
    onReleased: endMove(true)
    onCanceled: endMove(false)
}
