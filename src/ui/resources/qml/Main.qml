// The updater's one window: an undecorated panel of fixed size whose 800 x 600 content area
// carries a soft shadow drawn in a transparent margin around it while a compositing manager
// composes the desktop (without one the margin would show black, so there is none). Dragging
// any empty part of the content moves the window; nothing resizes it.
import QtQuick
import Halvik 1.0

Window {
    id: window

    // The flow controller that the content draws.
    required property RootContainerView controller
    // Whether translucent parts are composed over the desktop.
    required property CompositorWatch compositor

    // Whether the screen's work area holds the content with the band around it; where it does
    // not, the band is left out so that the whole content stays on the screen.
    property bool bandFits: true
    // The transparent band around the content that the shadow is drawn in.
    readonly property int shadowMargin: compositor.compositing && bandFits ? 24 : 0
    readonly property int contentWidth: 800
    readonly property int contentHeight: 600

    objectName: "updaterWindow"
    title: qsTr("Halvik Updater")
    flags: Qt.Window | Qt.FramelessWindowHint
    // Transparent when created, so that the window has an alpha channel for the band of a
    // compositing manager that starts later. Without the band the window's colour becomes the
    // content's background (updater_window.cpp): the clear colour costs nothing per frame,
    // where a full-window rectangle would be filled again with every frame of the loading
    // screen's spinner (llvmpipe: half of the window's CPU).
    color: "transparent"
    readonly property color contentBackground: Theme.background
    width: contentWidth
    height: contentHeight
    minimumWidth: contentWidth
    maximumWidth: contentWidth
    minimumHeight: contentHeight
    maximumHeight: contentHeight
    visible: true

    Component.onCompleted: fitBand()
    onShadowMarginChanged: fitBand()

    // The content plus the band, fixed. A window manager clamps a resize to the size hints it
    // holds when the request arrives, so the hints move to the new size first (widening the
    // range on the side that moves), then the window follows.
    function fitBand() {
        const w = contentWidth + 2 * shadowMargin
        const h = contentHeight + 2 * shadowMargin
        if (w > maximumWidth) {
            maximumWidth = w
            maximumHeight = h
            minimumWidth = w
            minimumHeight = h
        } else {
            minimumWidth = w
            minimumHeight = h
            maximumWidth = w
            maximumHeight = h
        }
        width = w
        height = h
    }

    // Drawn once, the same at every scale (window_shadow.h).
    WindowShadow {
        objectName: "windowShadow"
        anchors.fill: parent
        visible: window.shadowMargin > 0
    }

    // Under the content: a press on anything that takes no input itself moves the window.
    WindowDragArea {
        objectName: "windowDragArea"
        x: window.shadowMargin
        y: window.shadowMargin
        width: window.contentWidth
        height: window.contentHeight
    }

    // With the band, the content's background on the translucent window.
    Rectangle {
        x: window.shadowMargin
        y: window.shadowMargin
        width: window.contentWidth
        height: window.contentHeight
        color: Theme.background
        visible: window.shadowMargin > 0
    }

    ContentView {
        x: window.shadowMargin
        y: window.shadowMargin
        width: window.contentWidth
        height: window.contentHeight
        controller: window.controller
    }
}
