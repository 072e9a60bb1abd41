// The up-to-date screen's entry.
import QtQuick
import Halvik 1.0

AlreadyFirmwareView {
    readonly property RootContainerView controller: (parent as ScreenLoader)?.controller ?? null
    displayName: controller?.displayName ?? ""
    currentVersion: controller?.deviceCurrentVersion ?? ""
}
