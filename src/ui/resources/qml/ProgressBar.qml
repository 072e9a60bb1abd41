// A capsule filled in the accent colour by `progress` percent. Once started it is never
// narrower than it is high, so 1 % already shows as a dot.
import QtQuick

Item {
    id: bar

    property int progress: 0
    // What a screen reader calls the bar; its value is `progress`, given by the accessibility
    // interface the application installs for this type (progress_bar_accessible.h).
    property string label

    Accessible.role: Accessible.ProgressBar
    Accessible.name: label

    width: 672
    height: 12

    Rectangle {
        objectName: "progressTrack"
        anchors.fill: parent
        radius: height / 2
        color: Theme.progressTrack
    }

    Rectangle {
        objectName: "progressFill"
        height: bar.height
        width: bar.progress < 1 ? 0
                                : Math.max(bar.height, bar.width * Math.min(1, bar.progress / 100))
        visible: width > 0
        radius: height / 2
        color: Theme.accent
    }
}
