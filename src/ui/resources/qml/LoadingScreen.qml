// The loading screen's entry. A new loading identity makes a new view, whose start guard is
// clear again.
import QtQuick
import Halvik 1.0

Item {
    id: loadingHost
    readonly property RootContainerView controller: (parent as ScreenLoader)?.controller ?? null

    Repeater {
        model: [loadingHost.controller?.loadingAttemptID ?? ""]
        onItemAdded: (index, item) => {
            (item as LoadingView).checkConnection.connect(
                () => loadingHost.controller?.startLoadingCheck())
        }
        LoadingView {}
    }
}
