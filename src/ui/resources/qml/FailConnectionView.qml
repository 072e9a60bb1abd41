// Connection failure: the instructions' layout, with the failure texts, no note and the cable
// picture marked for reconnecting.
import QtQuick

RecognitionInfoView {
    firstLineText: qsTr("Connection Failure. Ensure the Halvik Device is")
    secondLineText: qsTr("powered off and properly connected to the PC.")
    noteImageName: ""
    usbImageName: "img_usb_re"
}
