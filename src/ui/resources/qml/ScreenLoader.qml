// Shows one screen and hands it the controller. The screens' components read the controller
// from their loader, their parent, instead of from an id outside the component: Qt 6.4's
// tools cannot follow such an id into a component.
import QtQuick
import Halvik 1.0

Loader {
    required property RootContainerView controller
}
