// The wide button along the bottom edge of the window: Start, Next, Done or OK.
import QtQuick

Rectangle {
    id: button

    // "start", "next", "done" or "ok"
    property string type: "start"
    property bool isHovering: mouseArea.containsMouse
    signal action()

    objectName: "bottomActionButton"
    width: parent ? parent.width : 800
    height: 84
    color: Theme.white

    Text {
        objectName: "bottomActionLabel"
        anchors.centerIn: parent
        text: {
            switch (button.type) {
            case "next": return qsTr("Next")
            case "done": return qsTr("Done")
            case "ok": return qsTr("OK")
            default: return qsTr("Start")
            }
        }
        font: Theme.font("Pretendard-Medium", 24)
        color: button.isHovering ? Theme.accent : Theme.primaryText
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.action()
    }
}
