// The look every screen shares: the palette and the fonts, by the names the designs use.
pragma Singleton
import QtQuick
import Halvik 1.0

QtObject {
    readonly property color background: "#E0E3E7"
    readonly property color primaryText: "#222222"
    readonly property color bodyText: "#464646"
    readonly property color secondaryText: "#6C7171"
    readonly property color arrow: "#B8BBBF"
    readonly property color accent: "#B32D26"
    readonly property color popupPrimary: "#252326"
    readonly property color popupSecondary: "#ECEEEF"
    readonly property color hoveredLightButton: "#F4F6F7"
    readonly property color progressTrack: "#D5D8DB"
    readonly property color selectedFirmwareLanguage: "#FBF4F4"
    readonly property color white: "#FFFFFF"

    // Hovered and pressed looks of the buttons: a pressed button goes one step further in the
    // direction its hover goes, so the three states stay apart on every plate.
    readonly property color hoveredDarkButton: "#464646"
    readonly property color pressedDarkButton: "#5C5C5C"
    readonly property color pressedLightButton: "#ECEEEF"
    readonly property color hoveredPopupPrimary: "#3B393C"
    readonly property color pressedPopupPrimary: "#545255"
    readonly property color hoveredPopupSecondary: "#E0E3E7"
    readonly property color pressedPopupSecondary: "#D5D8DB"
    readonly property color pressedFirmwareLanguage: "#F3E1E0"
    readonly property color hoveredCross: "#636366"
    readonly property color pressedCross: "#3A3A3C"
    // A control that does nothing on this screen: drawn faintly, with no hover or pressed look.
    readonly property real inactiveOpacity: 0.35
    readonly property color gray: "#8E8E93"  // the system gray of the chrome's texts
    // The keyboard focus ring: at least 3:1 against the background, white and black.
    readonly property color focusRing: "#0B57D0"

    readonly property string pretendardFamily: "Pretendard"
    readonly property string brandFamily: "HALVIK"

    // A font by the designs' name: "Pretendard-Regular" (also "Pretendard-regular"),
    // "Pretendard-Medium", "Pretendard-SemiBold", "HALVIK", or "system"; sizes in pixels.
    function font(name, size) {
        const key = String(name).toLowerCase()
        if (key === "pretendard-medium")
            return Qt.font({ family: pretendardFamily, weight: Font.Medium, pixelSize: size })
        if (key === "pretendard-semibold")
            return Qt.font({ family: pretendardFamily, weight: Font.DemiBold, pixelSize: size })
        if (key === "pretendard-regular")
            return Qt.font({ family: pretendardFamily, weight: Font.Normal, pixelSize: size })
        if (key === "halvik")
            return Qt.font({ family: brandFamily, pixelSize: size })
        return Format.systemFont(size)
    }
}
