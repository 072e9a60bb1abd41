// What the window shows: the current screen with its values and callbacks from the flow
// controller, the chrome over every screen (logo with the version on hover, close button,
// bottom action button) and, above all of it, the popup layer.
import QtQuick
import Halvik 1.0

Item {
    id: root

    required property RootContainerView controller

    readonly property bool popupShown: controller.popupShown
    // The last popup shown: the card keeps drawing it while the layer goes away.
    property popupContent lastPopup

    objectName: "contentView"
    width: 800
    height: 600
    clip: true

    Connections {
        target: root.controller
        function onActivePopupChanged() {
            if (!root.controller.popupShown)
                return
            root.lastPopup = root.controller.activePopup
            // A popup that takes another's place (the offer's by the saved installer's) starts
            // on its own default button too.
            root.focusMainActionLater()
        }
    }
    Component.onCompleted: focusMainActionLater()
    onPopupShownChanged: focusMainActionLater()

    // After the bindings of a change of screen or popup have settled, and not before the
    // window is active: a screen reader names a window as it becomes active, but only when no
    // control of it has taken the focus yet.
    // A window that is not made active (no window manager, another window in front) still
    // gets its focus, a moment later.
    function focusMainActionLater() {
        focusTimer.interval = Window.active ? 0 : 300
        focusTimer.restart()
    }
    Window.onActiveChanged: focusMainActionLater()
    Timer {
        id: focusTimer
        interval: 0
        onTriggered: root.focusMainAction()
    }

    // The screen whose announcement was made last; the announcement is made once per screen.
    property int announcedScreen: -1

    // Tells a screen reader what a new screen is about before its focused control is
    // presented: a notification that appears with the screen's announcement as its name. Each
    // announcement is an object of its own, and the last few stay: a reader that looks at one
    // late (it may lag a screen behind) still finds it, with its own text.
    property list<Item> announcers
    Component {
        id: announcerComponent
        Item {
            property string text
            objectName: "screenAnnouncer"
            width: 1
            height: 1
            Accessible.role: Accessible.Notification
            Accessible.name: text
            // Appears once it has its name: a reader takes the name as it sees it appear.
            visible: false
            Component.onCompleted: visible = true
        }
    }
    function announce(text: string) {
        if (text.length === 0)
            return
        const kept = Array.from(root.announcers)
        kept.push(announcerComponent.createObject(root, {text: text}) as Item)
        while (kept.length > 3)
            kept.shift().destroy()
        root.announcers = kept
    }
    function announceScreen() {
        if (root.announcedScreen === root.controller.currentScreen)
            return false
        root.announcedScreen = root.controller.currentScreen
        // The home screen's announcement is the window's name, which the reader says as the
        // window becomes active.
        if (root.controller.currentScreen !== Ui.AppScreen.viewController)
            announce(root.controller.screenAnnouncement)
        return true
    }
    // The second Next an older firmware asks for is said as it is asked.
    Connections {
        target: root.controller
        function onOlderFirmwareNoteChanged() {
            if (root.controller.currentScreen === Ui.AppScreen.firmwareUpdateView
                    && root.announcedScreen === Ui.AppScreen.firmwareUpdateView
                    && root.controller.olderFirmwareNote.length > 0)
                root.announce(root.controller.olderFirmwareNote)
        }
    }

    // The keyboard starts on the main action: the popup's default button, or where the
    // screen's entry says (its own Next, or the bottom button: Start, Next, Done, OK). Screens
    // without one hold the focus here, so that no key reaches a screen that is gone.
    function focusMainAction() {
        if (popupShown) {
            popupCard.item?.focusDefaultButton()
            return
        }
        // A new screen: its announcement, and a bottom button of its own.
        if (announceScreen()) {
            bottomButton.active = false
            bottomButton.active = root.controller.chromeBottomAction !== ""
        }
        switch (controller.screenFocus) {
        case Ui.ScreenFocus.screenMainAction:
            screenLoader.mainActionFocusRequested()
            return
        case Ui.ScreenFocus.bottomButton:
            bottomButton.item?.forceActiveFocus()
            return
        }
        root.forceActiveFocus()
    }

    // The header of the chrome: logo (and the version while hovered) at the left, close at
    // the right, both top-aligned. Drawn over the screen, but first in the keyboard's reading
    // order, which follows the order of the items here.
    Item {
        objectName: "chromeHeader"
        anchors.fill: parent
        z: 1
        enabled: !root.popupShown

        Column {
            x: 24
            y: 20
            spacing: 4

            Image {
                id: logo
                objectName: "logoButton"
                // Where the logo leads home it answers the pointer like a button; elsewhere
                // it only shows the version while hovered.
                readonly property bool isActive: root.controller.logoReturnsHome
                readonly property bool isHovering: isActive && logoMouse.containsMouse
                readonly property bool isPressed: isActive && logoMouse.pressed
                                                  && logoMouse.containsMouse
                width: 95
                height: implicitWidth > 0 ? Math.round(95 * implicitHeight / implicitWidth) : 0
                // Through the symbol provider, as every picture of the first screen: the first
                // picture Qt Quick reads from a file loads every image format plugin (libjpeg
                // among them) to learn the file types it could read.
                source: "image://symbol/halvik_logo"
                sourceSize.width: 190
                fillMode: Image.PreserveAspectFit
                smooth: true
                opacity: isPressed ? 0.6 : isHovering ? 0.8 : 1
                // A way home, where the screen allows it.
                activeFocusOnTab: root.controller.logoReturnsHome
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                            || event.key === Qt.Key_Space) {
                        event.accepted = true
                        root.controller.logoTapped()
                    }
                }
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Home")
                Accessible.onPressAction: root.controller.logoTapped()

                FocusRing {
                    radius: 4
                }
                MouseArea {
                    id: logoMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: logo.isActive ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onContainsMouseChanged: root.controller.isHoveringLogo = containsMouse
                    onClicked: root.controller.logoTapped()
                }
            }

            Text {
                objectName: "versionText"
                visible: root.controller.isHoveringLogo
                text: root.controller.version
                // Hidden, it is laid out in a face that is loaded already: the system's face
                // waits until the version is first shown.
                font: visible ? Theme.font("system", 11) : Theme.font("Pretendard-Regular", 11)
                color: Theme.gray
            }
        }

        Item {
            id: closeButton
            objectName: "closeButton"
            // Where closing is refused (while the headset is looked for or written, under a
            // popup) the cross is drawn faintly and answers the pointer with nothing.
            readonly property bool isActive: root.controller.closeAllowed && !root.popupShown
            readonly property bool isHovering: isActive && closeMouse.containsMouse
            readonly property bool isPressed: isActive && closeMouse.pressed
                                              && closeMouse.containsMouse
            readonly property color crossColor: isPressed ? Theme.pressedCross
                                              : isHovering ? Theme.hoveredCross : Theme.gray
            x: parent.width - 24 - width
            y: 20
            width: 24
            height: 24
            activeFocusOnTab: root.controller.closeAllowed
            opacity: isActive ? 1 : Theme.inactiveOpacity
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                        || event.key === Qt.Key_Space) {
                    event.accepted = true
                    root.controller.closeIfAllowed()
                }
            }
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Close")
            Accessible.onPressAction: root.controller.closeIfAllowed()

            // The symbol's drawing fills the middle half of its square: drawn at 32, the
            // cross is 16 across, as a light 24-point system symbol is.
            Image {
                anchors.centerIn: parent
                width: 32
                height: 32
                sourceSize.width: 64
                sourceSize.height: 64
                source: "image://symbol/xmark?color="
                        + encodeURIComponent(String(closeButton.crossColor))
                fillMode: Image.PreserveAspectFit
                smooth: true
                Accessible.ignored: true
            }
            FocusRing {
                radius: 4
            }
            MouseArea {
                id: closeMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: closeButton.isActive ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: root.controller.closeIfAllowed()
            }
        }

    }

    ScreenLoader {
        id: screenLoader
        objectName: "screenLoader"
        anchors.fill: parent
        enabled: !root.popupShown
        controller: root.controller
        // Each screen's file is compiled when it is first shown: the first frame waits for the
        // home screen alone. The popup card below likewise loads with the first popup.
        source: root.controller.screenView
        onLoaded: root.focusMainActionLater()
    }

    // The rest of the chrome, the bottom button. Under a popup it takes no input either: the
    // layer covers it.
    Item {
        id: chrome
        objectName: "chrome"
        anchors.fill: parent
        enabled: !root.popupShown

        // A button of its own on each screen (focusMainAction makes it anew): the focus then
        // moves to a new control when the screen changes (Next becoming Start on the way
        // home), and a screen reader presents it.
        Loader {
            id: bottomButton
            y: root.height - height
            width: root.width
            active: root.controller.chromeBottomAction !== ""
            visible: root.controller.chromeBottomAction !== ""
            sourceComponent: BottomActionButton {}
        }
        Binding {
            target: bottomButton.item
            property: "type"
            value: root.controller.chromeBottomAction
            when: bottomButton.item !== null
        }
        Connections {
            target: bottomButton.item
            ignoreUnknownSignals: true
            function onAction() { root.controller.performScreenAction() }
        }
    }

    // The popup layer: the card centred on a backdrop that covers the whole content and
    // swallows every press and hover meant for what lies below.
    Item {
        objectName: "popupLayer"
        anchors.fill: parent
        z: 2
        visible: root.popupShown

        Rectangle {
            objectName: "popupBackdrop"
            anchors.fill: parent
            color: "#000000"
        }
        // Still the window's background: dragging it moves the window.
        WindowDragArea {
            objectName: "popupDragArea"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
        }
        Loader {
            id: popupCard
            objectName: "popupCard"
            anchors.centerIn: parent
            active: root.popupShown || status === Loader.Ready
            source: "UpdaterPopupView.qml"
        }
        Binding {
            target: popupCard.item
            property: "popup"
            value: root.controller.popupShown ? root.controller.activePopup : root.lastPopup
        }
        Connections {
            target: popupCard.item
            function onPrimary() { root.controller.popupPrimaryAction() }
            function onSecondary() { root.controller.popupSecondaryAction() }
            function onEscaped() { root.controller.popupEscapeAction() }
        }
    }
}
