// Moving the window by a press on its background. The window manager, or the Wayland
// compositor, moves it where it offers to (QWindow::startSystemMove); elsewhere the drag area
// moves the window itself.
//
// On X11 the window manager takes the pointer a moment after it is asked to. A press released
// within that moment reaches the window, and a window manager that grabs the pointer after it
// waits for a release that has already happened: the window would hang on the pointer until the
// next click. A release that reaches the window therefore cancels the move
// (_NET_WM_MOVERESIZE_CANCEL); a window manager that has not begun it, or refused it, ignores
// the cancel.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QWindow>

class WindowMove : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WindowMove)
    QML_SINGLETON

  public:
    using QObject::QObject;

    // Asks the window system to move `window` with the pointer, whose button is down. False
    // when it offers no such move: the caller moves the window itself.
    Q_INVOKABLE bool startSystemMove(QWindow* window);
    // The press that began a system move of `window` ended: `released` in the window, when
    // the move still pending is cancelled, or taken by the window system for its move.
    Q_INVOKABLE void endSystemMove(QWindow* window, bool released);

  private:
    QPointer<QWindow> moving_;
};
