// Connection failure: the instructions' layout, with the failure texts, no note and the cable
// picture marked for reconnecting.
import QtQuick

RecognitionInfoView {
    //: Keep the line break: the screen sets the text before it and after it on lines of their own.
    instructions: qsTr("Connection Failure. Ensure the Halvik Device is\npowered off and properly connected to the PC.")
    noteImageName: ""
    usbImageName: "img_usb_re"
}
