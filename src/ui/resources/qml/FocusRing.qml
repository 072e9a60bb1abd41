// The keyboard focus indicator: a ring around (or, with a positive inset, inside) its parent
// while the parent has the active focus. Its colour keeps at least 3:1 against every
// surface it is drawn over (the window background, white plates and cards, the tinted cells).
import QtQuick

Rectangle {
    // Distance from the parent's edge: negative draws outside it, leaving a gap of the
    // surroundings between control and ring.
    property real inset: -4

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: inset
    visible: parent ? parent.activeFocus : false
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
    Accessible.ignored: true
}
