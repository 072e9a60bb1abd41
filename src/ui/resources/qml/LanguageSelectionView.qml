// Asks which of the firmware's language images to install, with the firmware update screen's
// drop-down.
import QtQuick

Item {
    id: root

    property string displayName
    property var options: []
    property var selectedOption: null
    property bool isExpanded: false
    signal select(var option)
    signal next()

    readonly property bool hasOptions: !!options && options.length > 0
    readonly property bool isListShown: hasOptions && isExpanded

    // Focus for the screen's main action, Next.
    function focusMainAction() {
        nextButton.forceActiveFocus()
    }
    // As a combo box's list: open, it holds the keyboard focus on the chosen language, however
    // it was opened (a click as much as a key); closed, it gives the focus to the selector.
    function setListExpanded(expanded) {
        isExpanded = expanded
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
        y: 112
        width: 640
        height: 60
        text: qsTr("Select language for the %1.").arg(root.displayName)
        font: Theme.font("Pretendard-Regular", 24)
        color: Theme.primaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }

    LanguageSelectorButton {
        id: selector
        objectName: "languageSelector"
        visible: root.hasOptions
        x: 308
        y: 192
        width: 184
        height: 48
        title: {
            const option = root.selectedOption
                ? root.selectedOption : (root.hasOptions ? root.options[0] : null)
            return option ? option.displayName : ""
        }
        isExpanded: root.isExpanded
        onAction: root.setListExpanded(!root.isExpanded)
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

    LanguageListPanel {
        id: languageList
        objectName: "languageListPanel"
        visible: root.isListShown
        x: 400 - width / 2
        y: 252
        options: root.hasOptions ? root.options : []
        selectedOption: root.selectedOption
        onSelect: option => {
            root.select(option)
            root.setListExpanded(false)
        }
        onDismiss: root.setListExpanded(false)
    }
}
