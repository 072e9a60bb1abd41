// A start action of the home screen: icon and title on a rounded, hover-tinted plate.
import QtQuick

Rectangle {
    id: button

    property string title
    // Image asset drawn in the label's colour ("ic_language", "ic_update").
    property string iconName
    // "light" or "dark"
    property string style: "light"
    readonly property bool isHovering: mouseArea.containsMouse
    // Held down with the pointer still on the plate: a release there is a click.
    readonly property bool isPressed: mouseArea.pressed && mouseArea.containsMouse
    signal action()

    readonly property bool isDark: style === "dark"
    readonly property color labelColor: isDark ? Theme.white : Theme.primaryText

    width: 260
    height: 72
    radius: 18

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
    color: isDark ? (isPressed ? Theme.pressedDarkButton
                               : isHovering ? Theme.hoveredDarkButton : Theme.primaryText)
                  : (isPressed ? Theme.pressedLightButton
                               : isHovering ? Theme.hoveredLightButton : Theme.white)

    Row {
        id: label
        anchors.left: parent.left
        anchors.leftMargin: 26
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        Image {
            id: icon
            objectName: "homeButtonIcon"
            Accessible.ignored: true
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            sourceSize.width: 24
            sourceSize.height: 24
            fillMode: Image.PreserveAspectFit
            source: button.iconName.length > 0
                    ? "image://symbol/" + button.iconName
                      + (button.isDark ? "?color=%23FFFFFF" : "?color=%23222222")
                    : ""
        }

        Text {
            objectName: "homeButtonTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: label.width - icon.width - label.spacing
            text: button.title
            textFormat: Text.PlainText
            font: Theme.font("Pretendard-Medium", 20)
            color: button.labelColor
            horizontalAlignment: Text.AlignLeft
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 16
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }

    FocusRing {
        radius: button.radius + 4
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        // The rounded plate is the hit area, not its corners.
        containmentMask: QtObject {
            function contains(point: point): bool {
                const r = button.radius
                const cx = Math.min(Math.max(point.x, r), button.width - r)
                const cy = Math.min(Math.max(point.y, r), button.height - r)
                const dx = point.x - cx
                const dy = point.y - cy
                return point.x >= 0 && point.y >= 0 && point.x <= button.width
                        && point.y <= button.height && dx * dx + dy * dy <= r * r
            }
        }
        onClicked: button.action()
    }
}
