// The home screen's entry: the product poster of the application's line.
import QtQuick
import Halvik 1.0

ViewController {
    readonly property RootContainerView controller: (parent as ScreenLoader)?.controller ?? null
    product: Catalog.ProductVariant.halvikVex
    onLanguageSettingsTap: controller?.startFlow(Ui.HomeStartAction.languageSetting)
    onFirmwareUpdateTap: controller?.startFlow(Ui.HomeStartAction.firmwareUpdate)
}
