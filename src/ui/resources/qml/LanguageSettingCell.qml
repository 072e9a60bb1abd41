// One voice-prompt language of the headset: dark with a white check mark when it is the
// current one, grey while the pointer is over it.
import QtQuick

Rectangle {
    id: cell

    property var option: null
    property bool isSelected: false
    readonly property bool isHovering: mouseArea.containsMouse
    // Held down with the pointer still on it: a release there is a click (on the current
    // language, one that changes nothing).
    readonly property bool isPressed: !isSelected && mouseArea.pressed && mouseArea.containsMouse
    signal action()

    width: 148
    height: 56
    radius: 8
    // The current language is already set: it keeps its dark look and offers no click.
    color: isSelected ? Theme.primaryText
                      : isPressed ? Theme.hoveredPopupSecondary
                                  : isHovering ? Theme.popupSecondary : Theme.white
    activeFocusOnTab: true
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
        anchors.rightMargin: check.visible ? 8 : 16
        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        verticalAlignment: Text.AlignVCenter
        text: cell.option ? cell.option.displayName : ""
        font: Theme.font("Pretendard-Regular", 16)
        color: cell.isSelected ? Theme.white : Theme.primaryText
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
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        sourceSize.width: 18
        sourceSize.height: 18
        fillMode: Image.PreserveAspectFit
        source: "image://symbol/checkmark?color=%23FFFFFF"
    }

    FocusRing {
        radius: cell.radius + 4
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: cell.isSelected ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: cell.action()
    }
}
