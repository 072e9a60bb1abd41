// Downloading and installing: the stage, the percentage and a bar.
import QtQuick

Item {
    id: root

    property string title
    property int progress: 0

    // The download's longer title is set in a narrower column.
    readonly property bool isDownload: title === qsTr("Downloading Firmware")
    readonly property int textX: isDownload ? 140 : 120
    readonly property int textWidth: isDownload ? 520 : 560

    width: 800
    height: 600

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Text {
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
        x: 64
        y: 380
        width: 672
        height: 12
        progress: root.progress
    }
}
