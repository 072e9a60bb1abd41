// Downloading and installing: the stage, the percentage and a bar.
import QtQuick

Item {
    id: root

    // "download" or "install": the stage shown, which names the screen.
    property string phase: "install"
    property int progress: 0

    readonly property bool isDownload: phase === "download"
    readonly property string title: isDownload ? qsTr("Downloading Firmware")
                                               : qsTr("Updating Firmware")
    // The download's title is set in a narrower column.
    readonly property int textX: isDownload ? 140 : 120
    readonly property int textWidth: isDownload ? 520 : 560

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
        x: root.textX
        y: 64
        width: root.textWidth
        height: 120
        text: root.title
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
        x: root.textX
        y: 96
        width: root.textWidth
        height: 120
        text: qsTr("Please wait...")
        font: Theme.font("Pretendard-Regular", 24)
        color: Theme.primaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }

    Text {
        objectName: "figure"
        Accessible.ignored: true
        x: 313
        y: 284
        width: 128
        height: 56
        text: String(root.progress)
        font: Theme.font("HALVIK", 48)
        color: Theme.bodyText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    Text {
        objectName: "unit"
        Accessible.ignored: true
        x: 400
        y: 275
        width: 128
        height: 56
        text: "%"
        font: Theme.font("HALVIK", 26)
        color: Theme.bodyText
        // Its frame starts where the figure's digits end, so the sign follows them.
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignBottom
    }

    ProgressBar {
        objectName: "progressBar"
        label: root.title
        x: 64
        y: 380
        width: 672
        height: 12
        progress: root.progress
    }
}
