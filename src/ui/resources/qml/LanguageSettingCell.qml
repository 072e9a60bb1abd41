// One voice-prompt language of the headset: dark with a white check mark when it is the
// current one, grey while the pointer is over it.
import QtQuick

Rectangle {
    id: cell

    property var option: null
    property bool isSelected: false
    readonly property bool isHovering: mouseArea.containsMouse
    signal action()

    width: 148
    height: 56
    radius: 8
    color: isSelected ? Theme.primaryText : (isHovering ? Theme.popupSecondary : Theme.white)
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
        onClicked: cell.action()
    }
}
