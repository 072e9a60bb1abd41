// Connection instructions: how to connect the headset, with pictures of the note and the cable.
// The connection failure screen is this layout with its own texts and pictures.
import QtQuick
import Halvik 1.0

Rectangle {
    id: view

    // The product line; not drawn.
    property int product: Catalog.ProductVariant.halvikVex

    // One sentence on two lines: the first line ends at the sentence's line break, the second
    // holds the rest.
    //: Keep the line break: the screen sets the text before it and after it on lines of their own.
    property string instructions: qsTr("Power off the Halvik Device and connect it to\nyour PC using a standard USB cable.")
    readonly property var lines: instructions.split("\n")
    readonly property string firstLineText: lines[0]
    readonly property string secondLineText: lines.slice(1).join(" ")
    // An empty name leaves the note's area empty.
    property string noteImageName: "txt_note"
    property string usbImageName: "img_usb"

    function imageUrl(name) {
        return name.length > 0 ? "qrc:/halvik/images/" + name + ".svg" : ""
    }

    width: 800
    height: 600
    color: Theme.background

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        spacing: 18

        Item {
            width: 1
            height: 64
        }

        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "firstLine"
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.firstLineText
            textFormat: Text.PlainText
            font: Theme.font("Pretendard-regular", 24)
            color: Theme.primaryText
        }

        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "secondLine"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 520)
            text: view.secondLineText
            textFormat: Text.PlainText
            font: Theme.font("Pretendard-regular", 24)
            color: Theme.primaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        Image {
            objectName: "noteImage"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 720
            height: 140
            sourceSize.width: 720
            sourceSize.height: 140
            source: view.imageUrl(view.noteImageName)
            fillMode: Image.PreserveAspectFit
            clip: true
        }

        Image {
            objectName: "usbImage"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 480
            height: 140
            sourceSize.width: 480
            sourceSize.height: 140
            source: view.imageUrl(view.usbImageName)
            fillMode: Image.PreserveAspectFit
            clip: true
        }
    }
}
