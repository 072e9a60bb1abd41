// One firmware language in the drop-down list: red with a check mark when chosen, tinted
// while the pointer is over it.
import QtQuick

Rectangle {
    id: cell

    property var option: null
    property bool isSelected: false
    readonly property bool isHovering: mouseArea.containsMouse
    // Held down with the pointer still on it: a release there is a click.
    readonly property bool isPressed: mouseArea.pressed && mouseArea.containsMouse
    readonly property bool isHighlighted: isSelected || isHovering
    signal action()

    width: 152
    height: 48
    radius: 8
    color: isPressed ? Theme.pressedFirmwareLanguage
                     : isHighlighted ? Theme.selectedFirmwareLanguage : "transparent"
    // Reached with the arrow keys from the open list; Return or Space chooses.
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                || event.key === Qt.Key_Space) {
            event.accepted = true
            cell.action()
        }
    }
    Accessible.role: Accessible.ListItem
    Accessible.name: option ? option.displayName : ""
    Accessible.selected: isSelected
    Accessible.onPressAction: cell.action()

    Text {
        objectName: "cellTitle"
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: check.visible ? check.left : parent.right
        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        verticalAlignment: Text.AlignVCenter
        text: cell.option ? cell.option.displayName : ""
        font: Theme.font("Pretendard-Regular", 16)
        color: cell.isHighlighted ? Theme.accent : Theme.primaryText
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 13
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    Image {
        id: check
        objectName: "cellCheckmark"
        Accessible.ignored: true
        visible: cell.isSelected
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        sourceSize.width: 18
        sourceSize.height: 18
        fillMode: Image.PreserveAspectFit
        source: "image://symbol/checkmark?color=%23B32D26"
    }

    // Inside: the list panel's edge is only 8 away.
    FocusRing {
        inset: 1
        radius: cell.radius - 1
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: cell.action()
    }
}
