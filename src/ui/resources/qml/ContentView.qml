// What the window shows: the current screen with its values and callbacks from the flow
// controller, the chrome over every screen (logo with the version on hover, close button,
// bottom action button) and, above all of it, the popup layer.
import QtQuick
import Halvik 1.0

Item {
    id: root

    // The flow controller (RootContainerView).
    required property QtObject controller

    readonly property bool popupShown: !!controller.activePopup
    // The last popup shown: the card keeps drawing it while the layer goes away, so it never
    // sees a null popup.
    property var lastPopup: null

    objectName: "contentView"
    width: 800
    height: 600
    clip: true

    Connections {
        target: root.controller
        function onActivePopupChanged() {
            if (root.controller.activePopup)
                root.lastPopup = root.controller.activePopup
        }
    }
    Component.onCompleted: controller.startAppUpdateCheck()

    function screenComponent(screen) {
        switch (screen) {
        case Ui.AppScreen.viewController: return homeScreen
        case Ui.AppScreen.recognitionInfoView: return recognitionInfoScreen
        case Ui.AppScreen.failconnectView: return failConnectionScreen
        case Ui.AppScreen.loadingView: return loadingScreen
        case Ui.AppScreen.languageSettingView: return languageSettingScreen
        case Ui.AppScreen.languageSelectionView: return languageSelectionScreen
        case Ui.AppScreen.firmwareUpdateView: return firmwareUpdateScreen
        case Ui.AppScreen.alreadyFirmwareView: return alreadyFirmwareScreen
        case Ui.AppScreen.firmwareDownloadView: return downloadScreen
        case Ui.AppScreen.firmwareInstallingView: return installingScreen
        case Ui.AppScreen.firmwareUpdateFailedView: return updateFailedScreen
        case Ui.AppScreen.finishView: return finishScreen
        }
        return null
    }

    Loader {
        id: screenLoader
        objectName: "screenLoader"
        anchors.fill: parent
        enabled: !root.popupShown
        sourceComponent: root.screenComponent(root.controller.currentScreen)
    }

    Component {
        id: homeScreen
        ViewController {
            product: Catalog.ProductVariant.halvikVex
            onLanguageSettingsTap: root.controller.startFlow(Ui.HomeStartAction.languageSetting)
            onFirmwareUpdateTap: root.controller.startFlow(Ui.HomeStartAction.firmwareUpdate)
        }
    }
    Component {
        id: recognitionInfoScreen
        RecognitionInfoView { product: Catalog.ProductVariant.halvikVex }
    }
    Component {
        id: failConnectionScreen
        FailConnectionView { product: Catalog.ProductVariant.halvikVex }
    }
    Component {
        id: loadingScreen
        // A new loading identity makes a new view, whose start guard is clear again.
        Item {
            Repeater {
                model: [root.controller.loadingAttemptID]
                LoadingView {
                    onCheckConnection: root.controller.startLoadingCheck()
                }
            }
        }
    }
    Component {
        id: languageSettingScreen
        LanguageSettingView {
            options: root.controller.languageSettingOptions
            selectedLanguageId: root.controller.selectedLanguageSettingId ?? null
            statusMessage: root.controller.languageSettingStatus
            onSelect: option => root.controller.selectLanguageSetting(option.id)
        }
    }
    Component {
        id: languageSelectionScreen
        LanguageSelectionView {
            displayName: root.controller.displayName
            options: root.controller.languageOptions
            selectedOption: root.controller.selectedLanguageOption ?? null
            onSelect: option => root.controller.selectFirmwareLanguage(option)
            onNext: root.controller.performScreenAction()
        }
    }
    Component {
        id: firmwareUpdateScreen
        FirmwareUpdateView {
            displayName: root.controller.displayName
            currentVersion: root.controller.deviceCurrentVersion
            newVersion: root.controller.newVersion
            languageOptions: root.controller.languageOptions
            selectedLanguageOption: root.controller.selectedLanguageOption ?? null
            onLanguageSelect: option => root.controller.selectFirmwareLanguage(option)
            onNext: root.controller.performScreenAction()
        }
    }
    Component {
        id: alreadyFirmwareScreen
        AlreadyFirmwareView {
            displayName: root.controller.displayName
            currentVersion: root.controller.deviceCurrentVersion
        }
    }
    Component {
        id: downloadScreen
        FirmwareProgressView {
            title: qsTr("Downloading Firmware")
            progress: root.controller.updateProgress
        }
    }
    Component {
        id: installingScreen
        FirmwareProgressView {
            title: qsTr("Updating Firmware")
            progress: root.controller.updateProgress
        }
    }
    Component {
        id: updateFailedScreen
        FirmwareUpdateFailedView { message: root.controller.updateErrorMessage }
    }
    Component {
        id: finishScreen
        FinishView { currentVersion: root.controller.finishVersion }
    }

    // The chrome. Under a popup it takes no input either: the layer covers it.
    Item {
        id: chrome
        objectName: "chrome"
        anchors.fill: parent
        enabled: !root.popupShown

        // Header row: logo (and the version while hovered) at the left, close at the right,
        // both top-aligned.
        Column {
            x: 24
            y: 20
            spacing: 4

            Image {
                id: logo
                objectName: "logoButton"
                width: 95
                height: implicitWidth > 0 ? Math.round(95 * implicitHeight / implicitWidth) : 0
                source: "qrc:/halvik/images/halvik_logo.svg"
                sourceSize.width: 190
                fillMode: Image.PreserveAspectFit
                smooth: true

                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onContainsMouseChanged: root.controller.isHoveringLogo = containsMouse
                    onClicked: root.controller.logoTapped()
                }
            }

            Text {
                objectName: "versionText"
                visible: root.controller.isHoveringLogo
                text: root.controller.version
                font: Theme.font("system", 11)
                color: Theme.gray
            }
        }

        Item {
            objectName: "closeButton"
            x: parent.width - 24 - width
            y: 20
            width: 24
            height: 24

            // The symbol's drawing fills the middle half of its square: drawn at 32, the
            // cross is 16 across, as a light 24-point system symbol is.
            Image {
                anchors.centerIn: parent
                width: 32
                height: 32
                sourceSize: Qt.size(64, 64)
                source: "image://symbol/xmark?color=" + encodeURIComponent(String(Theme.gray))
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.controller.closeIfAllowed()
            }
        }

        BottomActionButton {
            anchors.bottom: parent.bottom
            width: parent.width
            visible: type !== ""
            type: root.controller.chromeBottomAction
            onAction: root.controller.performScreenAction()
        }
    }

    // The popup layer: the card centred on a backdrop that covers the whole content and
    // swallows every press and hover meant for what lies below.
    Item {
        objectName: "popupLayer"
        anchors.fill: parent
        visible: root.popupShown

        Rectangle {
            objectName: "popupBackdrop"
            anchors.fill: parent
            color: "#000000"
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            // Still the window's background: dragging it moves the window.
            onPressed: if (root.Window.window) root.Window.window.startSystemMove()
        }
        Loader {
            anchors.centerIn: parent
            active: root.popupShown
            sourceComponent: UpdaterPopupView {
                objectName: "popupCard"
                popup: root.controller.activePopup || root.lastPopup
                onPrimary: root.controller.popupPrimaryAction()
                onSecondary: root.controller.popupSecondaryAction()
            }
        }
    }
}
