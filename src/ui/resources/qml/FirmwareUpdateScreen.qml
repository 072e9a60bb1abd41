// The firmware update screen's entry: the versions and the language choice. Its own Next is
// where the keyboard starts.
import QtQuick
import Halvik 1.0

FirmwareUpdateView {
    id: screen
    readonly property ScreenLoader loader: parent as ScreenLoader
    readonly property RootContainerView controller: loader?.controller ?? null
    displayName: controller?.displayName ?? ""
    currentVersion: controller?.deviceCurrentVersion ?? ""
    newVersion: controller?.newVersion ?? ""
    olderNote: controller?.olderFirmwareNote ?? ""
    languageOptions: controller?.languageOptions ?? []
    selectedLanguageOption: controller?.selectedLanguageOption ?? null
    onLanguageSelect: option => controller?.selectFirmwareLanguage(option)
    onNext: controller?.performScreenAction()

    Connections {
        target: screen.loader
        function onMainActionFocusRequested() { screen.focusMainAction() }
    }
}
