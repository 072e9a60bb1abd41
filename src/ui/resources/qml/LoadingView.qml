// Waiting for the headset: a line of text and a turning spinner. Coming into view starts the
// controller's loading check once; the window recreates this view for a new attempt.
import QtQuick

Rectangle {
    id: view

    property bool hasStarted: false
    // 0 until the spinner turns it.
    property real loadingRotation
    signal checkConnection()

    function appear() {
        if (!visible)
            return
        spin.running = true
        if (hasStarted)
            return
        hasStarted = true
        checkConnection()
    }

    width: 800
    height: 600
    // The window's background shows through: nothing full-window to fill per spinner frame.
    color: "transparent"

    // Deferred, so that whoever creates the view has connected to checkConnection first.
    Component.onCompleted: appearLater.start()
    onVisibleChanged: if (visible) appear()

    Timer {
        id: appearLater
        interval: 0
        onTriggered: view.appear()
    }

    RotationAnimation on loadingRotation {
        id: spin
        running: false
        from: 0
        to: 360
        duration: 1100
        easing.type: Easing.Linear
        loops: Animation.Infinite
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        spacing: 0

        readonly property real flexibleSpace:
            Math.max(0, (view.height - topSpace.height - loadingText.height - spinner.height) / 2)

        Item {
            id: topSpace
            width: 1
            height: 92
        }

        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            id: loadingText
            objectName: "loadingText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Please wait a moment.")
            textFormat: Text.PlainText
            font: Theme.font("Pretendard-regular", 24)
            color: Theme.primaryText
        }

        Item {
            width: 1
            height: parent.flexibleSpace
        }

        Image {
            id: spinner
            objectName: "spinner"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 56
            sourceSize.width: 56
            sourceSize.height: 56
            source: "qrc:/halvik/images/loading_dark_s.svg"
            fillMode: Image.PreserveAspectFit
            rotation: view.loadingRotation
        }
    }
}
