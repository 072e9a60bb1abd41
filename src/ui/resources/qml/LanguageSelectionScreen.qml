// The firmware language choice's entry. Its own Next is where the keyboard starts.
import QtQuick
import Halvik 1.0

LanguageSelectionView {
    id: screen
    readonly property ScreenLoader loader: parent as ScreenLoader
    readonly property RootContainerView controller: loader?.controller ?? null
    displayName: controller?.displayName ?? ""
    options: controller?.languageOptions ?? []
    selectedOption: controller?.selectedLanguageOption ?? null
    onSelect: option => controller?.selectFirmwareLanguage(option)
    onNext: controller?.performScreenAction()

    Connections {
        target: screen.loader
        function onMainActionFocusRequested() { screen.focusMainAction() }
    }
}
