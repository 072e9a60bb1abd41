// Connection failure: the instructions' layout, with the failure texts, no note and the cable
// picture marked for reconnecting. When a headset is there but cannot be used (its node
// refuses the user, another updater has it), the note's empty area says why and what to do.
import QtQuick

RecognitionInfoView {
    id: failure

    // Why the headset cannot be used (the controller's connectionProblem); "" draws nothing.
    property string problemText: ""

    //: Keep the line break: the screen sets the text before it and after it on lines of their own.
    instructions: qsTr("Connection Failure. Ensure the Halvik Device is\npowered off and properly connected to the PC.")
    noteImageName: ""
    usbImageName: "img_usb_re"

    // The item of the layout with this objectName, or null.
    function itemNamed(item, name) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.objectName === name)
                return child
            const found = itemNamed(child, name)
            if (found)
                return found
        }
        return null
    }

    Text {
        objectName: "problemLine"
        id: problemLine
        anchors.fill: parent
        anchors.margins: 8
        visible: text.length > 0
        text: failure.problemText
        textFormat: Text.PlainText
        font: Theme.font("Pretendard-Regular", 16)
        color: Theme.primaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // The line goes inside the note's area, which follows the lines above it.
    Component.onCompleted: problemLine.parent = itemNamed(failure, "noteImage") ?? failure
}
