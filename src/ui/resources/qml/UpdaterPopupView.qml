// The popup card: the texts of one popup and its buttons, on a white rounded card whose height
// is the popup's design height, grown where the texts need more room. The window centres it
// over a black backdrop. What it draws comes from the popup's entry (updater_popup.h).
import QtQuick
import Halvik 1.0

Rectangle {
    id: card

    property popupContent popup
    signal primary()
    signal secondary()
    // Escape; the controller answers as the popup's entry says.
    signal escaped()

    readonly property bool isButtonPrompt: popup.fixedFrames
    readonly property bool hasSecondary: popup.secondaryTitle.length > 0
    // The cases without a title set their message in the title's type.
    readonly property bool messageIsHeadline: popup.headlineMessage
    readonly property string titleText: popup.title
    readonly property string messageText: popup.message

    width: 424
    // The design's height, grown to the text where it needs more room (a translation, a long
    // version, a saved file's path, a detail line), keeping 40 above the texts and 24 under the
    // buttons.
    readonly property real designHeight: popup.designHeight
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
    Keys.onEscapePressed: event => {
        event.accepted = true
        card.escaped()
    }

    Accessible.role: Accessible.AlertMessage
    Accessible.name: titleText.length > 0 ? titleText : messageText
    // The detail line is read with the message: what happened, and the headset's state.
    Accessible.description: (titleText.length > 0 ? messageText : "")
                            + (popup.detail.length > 0 ? "\n" + popup.detail : "")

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
                        wrapMode: card.popup.messageBreaksAnywhere ? Text.Wrap : Text.WordWrap
                    }

                    // Why it happened, where the popup knows more than its message says.
                    Text {
                        objectName: "popupDetail"
                        visible: card.popup.detail.length > 0
                        width: parent.width
                        text: card.popup.detail
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                        font: Theme.font("Pretendard-Regular", 14)
                        color: Theme.bodyText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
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
                        title: card.popup.secondaryTitle
                        onAction: card.secondary()
                    }

                    PopupButton {
                        id: primaryButton
                        objectName: card.isButtonPrompt ? "" : "popupPrimaryButton"
                        width: buttonRow.buttonWidth
                        style: "primary"
                        title: card.popup.primaryTitle
                        onAction: card.primary()
                    }
                }
            }
        }
    }
}
