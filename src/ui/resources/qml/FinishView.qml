// The end of a successful update: the version now installed.
import QtQuick
import Halvik 1.0

Item {
    id: root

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
        x: 120
        y: 64
        width: 560
        height: 120
        text: qsTr("Update Complete.")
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
        text: Format.normalizedVersion(root.currentVersion)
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
