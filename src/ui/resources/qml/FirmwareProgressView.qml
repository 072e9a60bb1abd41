// Downloading and installing: the stage, the percentage and a bar.
import QtQuick

Item {
    id: root

    // "download" or "install": the stage shown, which names the screen.
    property string phase: "install"
    property int progress: 0
    // The installation's stage line ("Writing the firmware: block 12 of 300."), or "".
    property string status

    // The screen has no button: the bar holds the keyboard. While the headset is written, Tab
    // moves between the bar and the warning not to unplug it, so that it is never silent.
    function focusMainAction() {
        bar.forceActiveFocus()
    }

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

    // The percentage: the figure and its sign set as one group, centred on the window's
    // middle like the texts and the bar, the smaller sign standing on the figure's baseline.
    // Spaced by the drawn shapes of the loaded face rather than by advances, whose side
    // bearings differ from digit to digit: "1 %" and "100%" keep the same space before the
    // sign, and the group's ink is what stands in the middle.
    Item {
        id: percentage
        objectName: "percentage"
        // Read as the one text it shows; the figure and the sign are parts of it.
        Accessible.role: Accessible.StaticText
        Accessible.name: figureText + "%"
        // Between the last digit's ink and the sign's.
        readonly property int gap: 4
        readonly property string figureText: String(root.progress)
        // Where the ink starts and ends along the line, from each text's origin, by the
        // shapes of the outer glyphs (a whole string's tight box is looser).
        readonly property real figureInkLeft:
            figureFace.tightBoundingRect(figureText.charAt(0)).x
        readonly property real figureInkRight: {
            const last = figureText.charAt(figureText.length - 1)
            const box = figureFace.tightBoundingRect(last)
            return figureFace.advanceWidth(figureText.slice(0, -1)) + box.x + box.width
        }
        readonly property rect unitInk: unitFace.tightBoundingRect("%")
        readonly property real unitInkLeft: unitInk.x
        readonly property real unitInkRight: unitInk.x + unitInk.width
        readonly property real inkWidth: figureInkRight - figureInkLeft + gap
                                         + unitInkRight - unitInkLeft

        x: Math.round(400 - inkWidth / 2)
        y: 284
        width: inkWidth
        height: 56

        FontMetrics {
            id: figureFace
            font: figure.font
        }
        FontMetrics {
            id: unitFace
            font: unit.font
        }

        Text {
            id: figure
            objectName: "figure"
            Accessible.ignored: true
            anchors.verticalCenter: parent.verticalCenter
            x: -Math.round(percentage.figureInkLeft)
            text: percentage.figureText
            font: Theme.font("HALVIK", 48)
            color: Theme.bodyText
        }

        Text {
            id: unit
            objectName: "unit"
            Accessible.ignored: true
            x: Math.round(figure.x + percentage.figureInkRight + percentage.gap
                          - percentage.unitInkLeft)
            anchors.baseline: figure.baseline
            text: "%"
            font: Theme.font("HALVIK", 26)
            color: Theme.bodyText
        }
    }

    // Said for as long as the headset is being written, under the Parts' note.
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "unplugWarning"
        visible: !root.isDownload
        activeFocusOnTab: visible
        x: root.textX
        y: 222
        width: root.textWidth
        height: 44
        text: qsTr("Do not unplug the headset.")
        font: Theme.font("Pretendard-SemiBold", 18)
        color: Theme.primaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }

    // What the installation does now: the blocks, the restart, the version check.
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "installStatus"
        visible: !root.isDownload && text.length > 0
        x: 64
        y: 408
        width: 672
        height: 56
        text: root.status
        font: Theme.font("Pretendard-Regular", 18)
        color: Theme.bodyText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }

    ProgressBar {
        id: bar
        activeFocusOnTab: true
        objectName: "progressBar"
        label: root.title
        x: 64
        y: 380
        width: 672
        height: 12
        progress: root.progress
    }
}
