// The popup card: the texts of one popup case and its buttons, on a white rounded card whose
// height depends on the case. The window centres it over a black backdrop.
import QtQuick

Rectangle {
    id: card

    // {kind, displayName, version, button, path, hasSecondary} as UpdaterPopup::toVariantMap()
    // gives.
    property var popup: null
    // A failure's added line under the message: why, and the headset's state; "" for none.
    property string detail
    signal primary()
    signal secondary()

    readonly property string kind: popup && popup.kind ? popup.kind : ""
    readonly property bool isButtonPrompt: kind === "buttonPrompt"
    readonly property bool hasSecondary: !!(popup && popup.hasSecondary)
    // The two cases without a title set their message in the title's type.
    readonly property bool messageIsHeadline: kind === "appUpdateAvailable"
                                             || kind === "updateInProgress"
    // The saved installer's card: its buttons open the folder and close the application.
    readonly property bool isSaved: kind === "appUpdateSaved"
    readonly property string detailText: kind === "downloadFailed" || kind === "updateFailed"
                                         || kind === "networkError" ? detail : ""

    readonly property string titleText: {
        switch (kind) {
        case "downloadFailed":
        case "appUpdateDownloadFailed":
            return qsTr("Download Failed.")
        case "updateFailed":
            return qsTr("Update Failed.")
        case "buttonPrompt":
            return qsTr("Continue on your Device")
        case "networkError":
            return qsTr("Network Error.")
        case "appUpdateSaved":
            return qsTr("Installer Saved.")
        default:
            return ""
        }
    }

    readonly property string messageText: {
        const name = popup && popup.displayName ? popup.displayName : ""
        switch (kind) {
        case "appUpdateAvailable":
            //: %1 is the offered version of the updater, e.g. 1.3.5
            return qsTr("Version %1 of the Updater Software is available.\nPlease upgrade now")
                    .arg(popup.version)
        case "downloadFailed":
            //: %1 is the headset's name
            return qsTr("Unable to download the %1 firmware. Please check your internet connection and try again.").arg(name)
        case "updateFailed":
            //: %1 is the headset's name
            return qsTr("The firmware update for the %1 was unsuccessful. Please reconnect the headset and try again.").arg(name)
        case "buttonPrompt":
            //: %1 is the headset button's name, "Phone" or "[-]"
            return qsTr("Press and hold the %1 Button until this\nmessage disappears.")
                    .arg(popup.button === "minus" ? qsTr("[-]") : qsTr("Phone"))
        case "appUpdateDownloadFailed":
            return qsTr("Unable to download the updater software. Please check your internet connection and try again.")
        case "networkError":
            return qsTr("Please check your internet connection and try again.")
        case "updateInProgress":
            return qsTr("Please wait until the update is complete.")
        case "appUpdateSaved":
            //: %1 is the path of the saved file
            return qsTr("The new version of the Updater Software was saved as\n%1").arg(popup.path)
        default:
            return ""
        }
    }

    readonly property string primaryTitle: {
        switch (kind) {
        case "appUpdateAvailable":
            return qsTr("Next")
        case "updateInProgress":
            return qsTr("OK")
        case "appUpdateSaved":
            return qsTr("Close")
        default:
            return qsTr("Try again")
        }
    }

    width: 424
    // The design's height for each case, grown to the text where it needs more room (a
    // translation, a long version, a saved file's path), keeping 40 above the texts and 24
    // under the buttons.
    readonly property real designHeight: {
        switch (kind) {
        case "appUpdateAvailable": return 224
        case "downloadFailed": return 252
        case "updateFailed": return 278
        case "buttonPrompt": return 172
        case "appUpdateDownloadFailed": return 252
        case "networkError": return 278
        case "appUpdateSaved": return 252
        default: return 224
        }
    }
    height: isButtonPrompt ? designHeight
                           : Math.max(designHeight, Math.ceil(40 + content.implicitHeight + 24))
    color: Theme.white
    radius: 16
    clip: true

    // The keyboard starts on the primary button; the button prompt has none, so the card
    // itself holds the focus.
    function focusDefaultButton() {
        if (isButtonPrompt)
            card.forceActiveFocus()
        else
            primaryButton.forceActiveFocus()
    }
    // Escape answers as the Cancel button would; popups without one stay. The saved
    // installer's card has Open Folder there: Escape closes it.
    Keys.onEscapePressed: event => {
        event.accepted = true
        if (card.isSaved)
            card.primary()
        else if (card.hasSecondary)
            card.secondary()
    }

    Accessible.role: Accessible.AlertMessage
    Accessible.name: titleText.length > 0 ? titleText : messageText
    Accessible.description: (titleText.length > 0 ? messageText : "")
                            + (detailText.length > 0 ? "\n" + detailText : "")

    // Messages set their lines 4 apart. A fixed line height puts that spacing under every line,
    // the last one included: a message gives the last line's share back, or in a fixed frame
    // pads its top by as much to stay centred.
    readonly property real lineGap: 4

    FontMetrics {
        id: bodyMetrics
        font: Theme.font("Pretendard-Regular", 16)
    }
    FontMetrics {
        id: headlineMetrics
        font: Theme.font("Pretendard-SemiBold", 20)
    }

    // The button prompt: title and message in fixed frames, no buttons.
    Item {
        anchors.fill: parent
        visible: card.isButtonPrompt

        Column {
            anchors.fill: parent
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            anchors.topMargin: 40
            anchors.bottomMargin: 40
            spacing: 12

            Text {
                objectName: card.isButtonPrompt ? "popupTitle" : ""
                width: parent.width
                height: 32
                text: card.titleText
                textFormat: Text.PlainText
                Accessible.ignored: true
                font: Theme.font("Pretendard-Medium", 20)
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 14
                color: Theme.primaryText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            // Two lines fit the frame; a longer translation is set smaller until it fits. The
            // lines' gaps scale with the type, and the gap under the last line is split between
            // the top and the bottom so the lines sit centred.
            Text {
                objectName: card.isButtonPrompt ? "popupMessage" : ""
                width: parent.width
                height: 48
                topPadding: card.lineGap / 2
                bottomPadding: -card.lineGap / 2
                text: card.messageText
                textFormat: Text.PlainText
                Accessible.ignored: true
                font: Theme.font("Pretendard-Regular", 16)
                fontSizeMode: Text.Fit
                minimumPixelSize: 11
                lineHeightMode: Text.ProportionalHeight
                lineHeight: (bodyMetrics.height + card.lineGap) / bodyMetrics.height
                color: Theme.primaryText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
            }
        }
    }

    // Every other case: the texts above the buttons, centred between the insets.
    Item {
        anchors.fill: parent
        visible: !card.isButtonPrompt

        Item {
            anchors.fill: parent
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            anchors.topMargin: 40
            anchors.bottomMargin: 24

            Column {
                id: content
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                spacing: 40

                Column {
                    width: parent.width
                    spacing: 16

                    Text {
                        objectName: card.isButtonPrompt ? "" : "popupTitle"
                        visible: card.titleText.length > 0
                        width: parent.width
                        text: card.titleText
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                        font: Theme.font("Pretendard-SemiBold", 20)
                        color: Theme.primaryText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                    }

                    Text {
                        objectName: card.isButtonPrompt ? "" : "popupMessage"
                        width: parent.width
                        height: implicitHeight - card.lineGap
                        text: card.messageText
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                        font: card.messageIsHeadline ? Theme.font("Pretendard-SemiBold", 20)
                                                     : Theme.font("Pretendard-Regular", 16)
                        lineHeightMode: Text.FixedHeight
                        lineHeight: (card.messageIsHeadline ? headlineMetrics.height
                                                            : bodyMetrics.height)
                                    + card.lineGap
                        color: card.messageIsHeadline ? Theme.primaryText : Theme.bodyText
                        horizontalAlignment: Text.AlignHCenter
                        // A path breaks anywhere when a part of it is longer than the line.
                        wrapMode: card.isSaved ? Text.Wrap : Text.WordWrap
                    }

                    Text {
                        objectName: "popupDetail"
                        visible: card.detailText.length > 0
                        width: parent.width
                        height: implicitHeight - card.lineGap
                        text: card.detailText
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                        font: Theme.font("Pretendard-SemiBold", 16)
                        lineHeightMode: Text.FixedHeight
                        lineHeight: bodyMetrics.height + card.lineGap
                        color: Theme.primaryText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                    }
                }

                Row {
                    id: buttonRow
                    width: parent.width
                    spacing: 8

                    readonly property real buttonWidth:
                        card.hasSecondary ? (width - spacing) / 2 : width

                    PopupButton {
                        objectName: card.isButtonPrompt ? "" : "popupSecondaryButton"
                        visible: card.hasSecondary
                        width: buttonRow.buttonWidth
                        style: "secondary"
                        title: card.isSaved ? qsTr("Open Folder") : qsTr("Cancel")
                        onAction: card.secondary()
                    }

                    PopupButton {
                        id: primaryButton
                        objectName: card.isButtonPrompt ? "" : "popupPrimaryButton"
                        width: buttonRow.buttonWidth
                        style: "primary"
                        title: card.primaryTitle
                        onAction: card.primary()
                    }
                }
            }
        }
    }
}
