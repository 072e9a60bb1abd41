// The wide button along the bottom edge of the window: Start, Next, Done or OK.
import QtQuick

Rectangle {
    id: button

    // "start", "next", "done" or "ok"
    property string type: "start"
    property bool isHovering: mouseArea.containsMouse
    // Held down with the pointer still on it: a release there is a click.
    readonly property bool isPressed: mouseArea.pressed && mouseArea.containsMouse
    signal action()

    readonly property string label: {
        switch (type) {
        case "next": return qsTr("Next")
        case "done": return qsTr("Done")
        case "ok": return qsTr("OK")
        default: return qsTr("Start")
        }
    }

    objectName: "bottomActionButton"
    width: parent ? parent.width : 800
    height: 84
    color: isPressed ? Theme.pressedLightButton : Theme.white

    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                || event.key === Qt.Key_Space) {
            event.accepted = true
            button.action()
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: button.action()

    Text {
        objectName: "bottomActionLabel"
        anchors.centerIn: parent
        width: parent.width - 32
        text: button.label
        font: Theme.font("Pretendard-Medium", 24)
        horizontalAlignment: Text.AlignHCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 16
        elide: Text.ElideRight
        Accessible.ignored: true
        color: button.isHovering || button.isPressed ? Theme.accent : Theme.primaryText
    }

    // Inside: the button runs along the window's bottom edge.
    FocusRing {
        inset: 4
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.action()
    }
}
