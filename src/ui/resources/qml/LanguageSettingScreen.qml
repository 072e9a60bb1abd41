// The voice-prompt language list's entry.
import QtQuick
import Halvik 1.0

LanguageSettingView {
    readonly property RootContainerView controller: (parent as ScreenLoader)?.controller ?? null
    options: controller?.languageSettingOptions ?? []
    selectedLanguageId: controller?.selectedLanguageSettingId ?? null
    statusMessage: controller?.languageSettingStatus ?? ""
    onSelect: option => controller?.selectLanguageSetting(option.id)
}
