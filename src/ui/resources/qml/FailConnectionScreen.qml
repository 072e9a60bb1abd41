// The connection failure's entry, with why a headset that is there cannot be used.
import QtQuick
import Halvik 1.0

FailConnectionView {
    readonly property RootContainerView controller: (parent as ScreenLoader)?.controller ?? null
    product: Catalog.ProductVariant.halvikVex
    problemText: controller?.connectionProblem ?? ""
}
