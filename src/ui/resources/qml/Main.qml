// The updater's one window: an undecorated panel of fixed size whose 800 x 600 content area
// carries a soft shadow drawn in a transparent margin around it. Dragging any empty part of
// the content moves the window; nothing resizes it.
import QtQuick

Window {
    id: window

    // The flow controller (RootContainerView) that the content draws.
    required property QtObject controller

    // The transparent band around the content that the shadow is drawn in.
    readonly property int shadowMargin: 24
    readonly property int contentWidth: 800
    readonly property int contentHeight: 600

    objectName: "updaterWindow"
    title: qsTr("Halvik Updater")
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "transparent"
    width: contentWidth + 2 * shadowMargin
    height: contentHeight + 2 * shadowMargin
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    visible: true

    // Stacked translucent rounded rectangles, each a little larger than the one above it,
    // darken towards the content's edge; a slight drop makes the shadow fall below.
    // (Qt Quick's software renderer has no blur.)
    Item {
        objectName: "windowShadow"
        anchors.fill: parent

        Repeater {
            model: 8

            Rectangle {
                required property int index
                readonly property int spread: Math.round(2.5 * (index + 1))

                x: window.shadowMargin - spread
                y: window.shadowMargin - spread + 4
                width: window.contentWidth + 2 * spread
                height: window.contentHeight + 2 * spread
                radius: spread + 2
                color: Qt.rgba(0, 0, 0, 0.028)
            }
        }
    }

    // Under the content: a press on anything that takes no input itself moves the window.
    MouseArea {
        objectName: "windowDragArea"
        x: window.shadowMargin
        y: window.shadowMargin
        width: window.contentWidth
        height: window.contentHeight
        onPressed: window.startSystemMove()
    }

    ContentView {
        x: window.shadowMargin
        y: window.shadowMargin
        width: window.contentWidth
        height: window.contentHeight
        controller: window.controller
    }
}
