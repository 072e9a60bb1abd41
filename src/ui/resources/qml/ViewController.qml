// The home screen: the product's poster, and for the Parlane line its own two start actions.
// Every other line starts with the window's bottom "Start" button.
import QtQuick
import Halvik 1.0

Item {
    id: home

    // Enumeration values with a lower-case initial are reachable in QML only through the
    // enumeration's name.
    property int product: Catalog.ProductVariant.halvikVex
    signal languageSettingsTap()
    signal firmwareUpdateTap()

    readonly property bool hasOwnActions: product === Catalog.ProductVariant.halvikParlane

    width: 800
    height: 600

    ProductPoster {
        objectName: "productPoster"
        info: Format.productDisplayInfo(home.product)
    }

    // Made only for a line that shows them: hidden, they would still be laid out and their
    // icons drawn before the window's first frame.
    Loader {
        id: ownActions
        active: home.hasOwnActions
        sourceComponent: Item {
            id: actions

            signal languageSettingsTap()
            signal firmwareUpdateTap()

            HomeActionButton {
                objectName: "languageSettingsButton"
                x: 132
                y: 480
                width: 260
                height: 72
                title: qsTr("Language Settings")
                iconName: "ic_language"
                style: "light"
                onAction: actions.languageSettingsTap()
            }

            HomeActionButton {
                objectName: "firmwareUpdateButton"
                x: 408
                y: 480
                width: 260
                height: 72
                title: qsTr("Firmware Update")
                iconName: "ic_update"
                style: "dark"
                onAction: actions.firmwareUpdateTap()
            }
        }
    }
    Connections {
        target: ownActions.item
        function onLanguageSettingsTap() { home.languageSettingsTap() }
        function onFirmwareUpdateTap() { home.firmwareUpdateTap() }
    }
}
