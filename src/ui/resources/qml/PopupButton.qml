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
        elide: Text.ElideRight
    }

    MouseArea {
        anchors.fill: parent
        onClicked: button.action()
    }
}
