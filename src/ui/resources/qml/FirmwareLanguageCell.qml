// One firmware language in the drop-down list: red with a check mark when chosen, tinted
// while the pointer is over it.
import QtQuick

Rectangle {
    id: cell

    property var option: null
    property bool isSelected: false
    readonly property bool isHovering: mouseArea.containsMouse
    readonly property bool isHighlighted: isSelected || isHovering
    signal action()

    width: 152
    height: 48
    radius: 8
    color: isHighlighted ? Theme.selectedFirmwareLanguage : "transparent"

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
    }

    Image {
        id: check
        objectName: "cellCheckmark"
        visible: cell.isSelected
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        sourceSize: Qt.size(18, 18)
        fillMode: Image.PreserveAspectFit
        source: "image://symbol/checkmark?color=%23B32D26"
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: cell.action()
    }
}
