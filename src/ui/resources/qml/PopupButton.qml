// A button of the popup card: the title on a rounded plate, dark for the primary action and
// light for the secondary one.
import QtQuick

Rectangle {
    id: button

    property string title
    // "primary" or "secondary"
    property string style: "primary"
    signal action()

    readonly property bool isPrimary: style !== "secondary"
    readonly property bool isHovering: mouseArea.containsMouse
    // Held down with the pointer still on it: a release there is a click.
    readonly property bool isPressed: mouseArea.pressed && mouseArea.containsMouse

    height: 56
    radius: 8
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                || event.key === Qt.Key_Space) {
            event.accepted = true
            button.action()
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: button.action()

    color: isPrimary ? (isPressed ? Theme.pressedPopupPrimary
                                  : isHovering ? Theme.hoveredPopupPrimary : Theme.popupPrimary)
                     : (isPressed ? Theme.pressedPopupSecondary
                                  : isHovering ? Theme.hoveredPopupSecondary
                                               : Theme.popupSecondary)

    Text {
        objectName: "popupButtonLabel"
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        text: button.title
        textFormat: Text.PlainText
        font: Theme.font("Pretendard-Regular", 16)
        color: button.isPrimary ? Theme.white : Theme.bodyText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 12
        elide: Text.ElideRight
        Accessible.ignored: true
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
