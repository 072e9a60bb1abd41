// The download's progress screen's entry. It has no button: its bar is where the keyboard
// starts.
import QtQuick
import Halvik 1.0

FirmwareProgressView {
    id: screen
    readonly property ScreenLoader loader: parent as ScreenLoader
    readonly property RootContainerView controller: loader?.controller ?? null
    phase: "download"
    progress: controller?.updateProgress ?? 0

    Connections {
        target: screen.loader
        function onMainActionFocusRequested() { screen.focusMainAction() }
    }
}
