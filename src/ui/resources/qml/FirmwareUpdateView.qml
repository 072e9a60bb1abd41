// Offers the update: the installed and the new firmware version side by side and, when the
// firmware comes in several language images, a drop-down to choose one.
import QtQuick
import Halvik 1.0

Item {
    id: root

    property string displayName
    property string currentVersion
    property string newVersion
    // "1.1.0 is older than the installed 2.0.0.", or "" when the offered firmware is not older.
    property string olderNote
    property var languageOptions: []
    property var selectedLanguageOption: null
    property bool isLanguageListExpanded: false
    signal languageSelect(var option)
    signal next()

    readonly property bool hasLanguageOptions: !!languageOptions && languageOptions.length > 0
    readonly property bool isListShown: hasLanguageOptions && isLanguageListExpanded

    // Focus for the screen's main action, Next.
    function focusMainAction() {
        nextButton.forceActiveFocus()
    }
    // As a combo box's list: open, it holds the keyboard focus on the chosen language, however
    // it was opened (a click as much as a key); closed, it gives the focus to the selector.
    function setListExpanded(expanded) {
        isLanguageListExpanded = expanded
        if (expanded)
            languageList.focusSelected()
        else
            selector.forceActiveFocus()
    }

    width: 800
    height: 600

    Keys.onEscapePressed: event => {
        if (isListShown) {
            event.accepted = true
            setListExpanded(false)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }


    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "heading"
        x: 80
        y: 64
        width: 640
        height: 120
        text: qsTr("The %1 is ready for an update.").arg(root.displayName)
        font: Theme.font("Pretendard-Regular", 22)
        color: Theme.primaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "olderNote"
        visible: text.length > 0
        x: 80
        y: 144
        width: 640
        height: 48
        text: root.olderNote
        font: Theme.font("Pretendard-SemiBold", 16)
        color: Theme.accent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }

    FirmwareLanguageSelectorButton {
        id: selector
        objectName: "languageSelector"
        visible: root.hasLanguageOptions
        x: 308
        y: 192
        width: 184
        height: 48
        title: {
            const option = root.selectedLanguageOption
                ? root.selectedLanguageOption : (root.hasLanguageOptions ? root.languageOptions[0] : null)
            return option ? option.displayName : ""
        }
        isExpanded: root.isLanguageListExpanded
        onAction: root.setListExpanded(!root.isLanguageListExpanded)
    }

    VersionColumn {
        objectName: "currentVersionColumn"
        x: 90
        y: 252
        title: qsTr("Current Version")
        accessibleLabel: qsTr("Installed version")
        version: Format.normalizedVersion(root.currentVersion)
        color: Theme.bodyText
    }

    // Centred between the two columns (they sit symmetrically about x 400).
    Image {
        objectName: "arrow"
        Accessible.ignored: true
        x: 400 - width / 2
        y: 312
        width: 28
        height: 28
        sourceSize.width: 28
        sourceSize.height: 28
        fillMode: Image.PreserveAspectFit
        source: "image://symbol/play.fill?color=%23B8BBBF"
    }

    VersionColumn {
        objectName: "newVersionColumn"
        x: 428
        y: 252
        title: qsTr("New Version")
        accessibleLabel: qsTr("New version")
        version: Format.normalizedVersion(root.newVersion)
        color: Theme.accent
    }

    BottomActionButton {
        id: nextButton
        type: "next"
        anchors.bottom: parent.bottom
        width: parent.width
        onAction: root.next()
    }

    // While the list is open, a tap anywhere but on the list only closes it.
    MouseArea {
        objectName: "languageListDismissArea"
        anchors.fill: parent
        visible: root.isListShown
        onClicked: root.setListExpanded(false)
    }

    FirmwareLanguageListPanel {
        id: languageList
        objectName: "languageListPanel"
        visible: root.isListShown
        x: 400 - width / 2
        y: 252
        options: root.hasLanguageOptions ? root.languageOptions : []
        selectedOption: root.selectedLanguageOption
        onSelect: option => {
            root.languageSelect(option)
            root.setListExpanded(false)
        }
        onDismiss: root.setListExpanded(false)
    }
}
