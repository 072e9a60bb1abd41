// The download's progress screen's entry.
import QtQuick
import Halvik 1.0

FirmwareProgressView {
    readonly property RootContainerView controller: (parent as ScreenLoader)?.controller ?? null
    phase: "download"
    progress: controller?.updateProgress ?? 0
}
