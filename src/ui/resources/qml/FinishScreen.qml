// The finish screen's entry.
import QtQuick
import Halvik 1.0

FinishView {
    readonly property RootContainerView controller: (parent as ScreenLoader)?.controller ?? null
    currentVersion: controller?.finishVersion ?? ""
}
