// Tells that the headset already runs the newest firmware.
import QtQuick
import Halvik 1.0

Item {
    id: root

    property string displayName
    property string currentVersion

    width: 800
    height: 600

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "heading"
        x: 80
        y: 48
        width: 640
        height: 120
        text: qsTr("The %1 is already up to date.").arg(root.displayName)
        font: Theme.font("Pretendard-Regular", 24)
        color: Theme.primaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "note"
        x: 80
        y: 80
        width: 640
        height: 120
        text: qsTr("No update is required.")
        font: Theme.font("Pretendard-Regular", 24)
        color: Theme.primaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "caption"
        x: 260
        y: 252
        width: 282
        height: 32
        text: qsTr("Current Version")
        font: Theme.font("Pretendard-Regular", 20)
        color: Theme.secondaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "version"
        x: 260
        y: 302
        width: 282
        height: 72
        text: Format.displayVersion(root.currentVersion)
        font: Theme.font("HALVIK", 60)
        color: Theme.bodyText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 39
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }
}
