// A failed update, with the reason when there is one.
import QtQuick

Item {
    id: root

    property string message

    width: 800
    height: 600

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Column {
        anchors.centerIn: parent
        // The column's 20 top inset moves its centre down by half of it.
        anchors.verticalCenterOffset: 10
        spacing: 18

        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "heading"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Update Failed")
            font: Qt.font({ pixelSize: 30, weight: Font.DemiBold })
            color: Theme.primaryText
        }

        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "message"
            width: 620
            text: root.message !== "" ? root.message : qsTr("Firmware update failed.")
            font: Qt.font({ pixelSize: 18 })
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }
}
