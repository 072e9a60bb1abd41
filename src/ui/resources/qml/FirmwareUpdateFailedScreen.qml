// The failure screen's entry.
import QtQuick
import Halvik 1.0

FirmwareUpdateFailedView {
    readonly property RootContainerView controller: (parent as ScreenLoader)?.controller ?? null
    message: controller?.updateErrorMessage ?? ""
}
