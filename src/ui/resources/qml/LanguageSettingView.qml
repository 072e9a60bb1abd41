// The headset's voice-prompt languages: the current one marked, a click asks for another, and
// a status line reports a failed change.
import QtQuick

Item {
    id: root

    property var options: []
    property var selectedLanguageId: null
    property string statusMessage
    signal select(var option)

    width: 800
    height: 600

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
        height: 56
        text: qsTr("Language Settings")
        font: Theme.font("Pretendard-Regular", 24)
        color: Theme.primaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    LanguageSettingList {
        objectName: "languageSettingList"
        x: 86
        y: 204
        width: 628
        height: 260
        options: root.options ? root.options : []
        selectedLanguageId: root.selectedLanguageId
        onSelect: option => root.select(option)
    }

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "statusLine"
        visible: root.statusMessage !== ""
        x: 84
        y: 474
        width: 632
        height: 30
        text: root.statusMessage
        textFormat: Text.PlainText
        font: Theme.font("Pretendard-Regular", 16)
        color: Theme.accent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        // One line where the reason fits; a longer one (a translation, the headset held by
        // another updater) is set smaller on two lines within the frame, and only beyond that
        // cut at the end.
        fontSizeMode: Text.Fit
        minimumPixelSize: 11
        maximumLineCount: 2
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
    }
}
