// The drop-down's closed face: the chosen language and a chevron that shows whether the list
// is open.
import QtQuick

Rectangle {
    id: button

    property string title
    property bool isExpanded: false
    readonly property bool isHovering: mouseArea.containsMouse
    // Held down with the pointer still on it: a release there is a click.
    readonly property bool isPressed: mouseArea.pressed && mouseArea.containsMouse
    signal action()

    width: 184
    height: 48
    radius: 8
    color: isPressed ? Theme.pressedLightButton
                     : isHovering ? Theme.hoveredLightButton : Theme.white
    border.width: 1
    border.color: Qt.rgba(0, 0, 0, 0.12)
    activeFocusOnTab: true
    // Return, Space and, as on a combo box, Alt+Down open the list.
    Keys.onPressed: event => {
        const altDown = event.key === Qt.Key_Down && (event.modifiers & Qt.AltModifier)
                && !button.isExpanded
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                || event.key === Qt.Key_Space || altDown) {
            event.accepted = true
            button.action()
        }
    }
    // A combo box named with what it chooses and the language it shows.
    Accessible.role: Accessible.ComboBox
    //: %1 is the chosen language, e.g. English
    Accessible.name: qsTr("Voice-prompt language: %1").arg(title)
    Accessible.onPressAction: button.action()

    Text {
        objectName: "selectorTitle"
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: chevron.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: button.title
        font: Theme.font("Pretendard-Regular", 16)
        color: Theme.primaryText
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 13
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    Image {
        id: chevron
        objectName: "selectorChevron"
        Accessible.ignored: true
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        sourceSize.width: 16
        sourceSize.height: 16
        fillMode: Image.PreserveAspectFit
        source: "image://symbol/" + (button.isExpanded ? "chevron.up" : "chevron.down")
                + "?color=%23222222"
    }

    FocusRing {
        radius: button.radius + 4
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.action()
    }
}
