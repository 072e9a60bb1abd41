// A press on it moves its window: the window manager moves it, or, without one (the window
// system refuses startSystemMove()), the window follows the pointer itself.
import QtQuick

MouseArea {
    id: area

    // Pointer and window positions on the screen when a move of our own began.
    property point pressedAt
    property point startedAt
    property bool selfMoving: false

    onPressed: mouse => {
        const window = area.Window.window;
        selfMoving = window !== null && !window.startSystemMove();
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
    onReleased: selfMoving = false
    onCanceled: selfMoving = false
}
