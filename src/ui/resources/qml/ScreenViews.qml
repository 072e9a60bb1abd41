// The views of the screens after the home screen, each handed the controller by the
// ScreenLoader that shows it. ContentView loads this file when the window first leaves the
// home screen.
import QtQuick
import Halvik 1.0

Item {
    visible: false

    function component(screen: int): Component {
        switch (screen) {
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

    // Gives the keyboard to `screen`'s own main action, where it has one (its Next); false
    // when the window's bottom button is the main action.
    function focusMainAction(screen: Item): bool {
        if (screen instanceof FirmwareUpdateView)
            (screen as FirmwareUpdateView).focusMainAction()
        else if (screen instanceof LanguageSelectionView)
            (screen as LanguageSelectionView).focusMainAction()
        else if (screen instanceof FirmwareProgressView)
            (screen as FirmwareProgressView).focusMainAction()
        else
            return false
        return true
    }

    Component {
        id: recognitionInfoScreen
        RecognitionInfoView { product: Catalog.ProductVariant.halvikVex }
    }
    Component {
        id: failConnectionScreen
        FailConnectionView {
            readonly property RootContainerView controller: (parent as ScreenLoader)?.controller ?? null
            product: Catalog.ProductVariant.halvikVex
            problemText: controller?.connectionProblem ?? ""
        }
    }
    Component {
        id: loadingScreen
        // A new loading identity makes a new view, whose start guard is clear again.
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
    }
    Component {
        id: languageSettingScreen
        LanguageSettingView {
            readonly property RootContainerView controller: (parent as ScreenLoader)?.controller ?? null
            options: controller?.languageSettingOptions ?? []
            selectedLanguageId: controller?.selectedLanguageSettingId ?? null
            statusMessage: controller?.languageSettingStatus ?? ""
            onSelect: option => controller?.selectLanguageSetting(option.id)
        }
    }
    Component {
        id: languageSelectionScreen
        LanguageSelectionView {
            readonly property RootContainerView controller: (parent as ScreenLoader)?.controller ?? null
            displayName: controller?.displayName ?? ""
            options: controller?.languageOptions ?? []
            selectedOption: controller?.selectedLanguageOption ?? null
            onSelect: option => controller?.selectFirmwareLanguage(option)
            onNext: controller?.performScreenAction()
        }
    }
    Component {
        id: firmwareUpdateScreen
        FirmwareUpdateView {
            readonly property RootContainerView controller: (parent as ScreenLoader)?.controller ?? null
            displayName: controller?.displayName ?? ""
            currentVersion: controller?.deviceCurrentVersion ?? ""
            newVersion: controller?.newVersion ?? ""
            olderNote: controller?.olderFirmwareNote ?? ""
            languageOptions: controller?.languageOptions ?? []
            selectedLanguageOption: controller?.selectedLanguageOption ?? null
            onLanguageSelect: option => controller?.selectFirmwareLanguage(option)
            onNext: controller?.performScreenAction()
        }
    }
    Component {
        id: alreadyFirmwareScreen
        AlreadyFirmwareView {
            readonly property RootContainerView controller: (parent as ScreenLoader)?.controller ?? null
            displayName: controller?.displayName ?? ""
            currentVersion: controller?.deviceCurrentVersion ?? ""
        }
    }
    Component {
        id: downloadScreen
        FirmwareProgressView {
            readonly property RootContainerView controller: (parent as ScreenLoader)?.controller ?? null
            phase: "download"
            progress: controller?.updateProgress ?? 0
        }
    }
    Component {
        id: installingScreen
        FirmwareProgressView {
            readonly property RootContainerView controller: (parent as ScreenLoader)?.controller ?? null
            phase: "install"
            progress: controller?.updateProgress ?? 0
            status: controller?.installStatus ?? ""
        }
    }
    Component {
        id: updateFailedScreen
        FirmwareUpdateFailedView {
            readonly property RootContainerView controller: (parent as ScreenLoader)?.controller ?? null
            message: controller?.updateErrorMessage ?? ""
        }
    }
    Component {
        id: finishScreen
        FinishView {
            readonly property RootContainerView controller: (parent as ScreenLoader)?.controller ?? null
            currentVersion: controller?.finishVersion ?? ""
        }
    }

}
