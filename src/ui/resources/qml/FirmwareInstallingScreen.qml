// The installation's progress screen's entry. The screen has no button: its bar is where the
// keyboard starts.
import QtQuick
import Halvik 1.0

FirmwareProgressView {
    id: screen
    readonly property ScreenLoader loader: parent as ScreenLoader
    readonly property RootContainerView controller: loader?.controller ?? null
    phase: "install"
    progress: controller?.updateProgress ?? 0
    status: controller?.installStatus ?? ""

    Connections {
        target: screen.loader
        function onMainActionFocusRequested() { screen.focusMainAction() }
    }
}
