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

    color: isPrimary ? Theme.popupPrimary : Theme.popupSecondary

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
        anchors.fill: parent
        onClicked: button.action()
    }
}
