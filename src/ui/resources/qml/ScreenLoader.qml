// Shows the current screen's entry (its QML file, by URL) and hands it the controller. The
// screens read the controller from their loader, their parent, instead of from an id outside
// the file: Qt 6.4's tools cannot follow such an id into another file.
import QtQuick
import Halvik 1.0

Loader {
    required property RootContainerView controller
    // Asks a screen whose entry starts the keyboard on its own main action (its Next) to take it.
    signal mainActionFocusRequested()
}
