// The open drop-down: a white card holding the options in a grid, the chosen one marked.
import QtQuick

Item {
    id: panel

    property var options: []
    property var selectedOption: null
    property int columns: 3
    property int columnWidth: 152
    property int columnSpacing: 12
    // The cell drawn for each option; the language selection screen passes its own twin.
    property Component cell: Component {
        FirmwareLanguageCell {}
    }
    signal select(var option)
    // Escape: the list closes without a change.
    signal dismiss()

    readonly property int count: options ? options.length : 0
    readonly property int rows: Math.max(1, Math.ceil(count / columns))

    // Options are the same when they name the same language image.
    function isSame(a, b) {
        return !!a && !!b && a.languageId === b.languageId && a.key === b.key
    }

    // Puts the keyboard focus on the chosen option, or on the first.
    function focusSelected() {
        let index = 0
        for (let i = 0; i < count; ++i) {
            if (isSame(options[i], selectedOption))
                index = i
        }
        focusCell(index)
    }
    function focusCell(index) {
        const cell = cells.itemAt(index)
        if (cell)
            cell.forceActiveFocus()
    }
    function focusedIndex() {
        for (let i = 0; i < count; ++i) {
            const cell = cells.itemAt(i)
            if (cell && cell.activeFocus)
                return i
        }
        return -1
    }

    // A combo box's list: every arrow moves one option on in reading order (a screen reader
    // calls it a list, where Down goes to the next), Home and End go to the ends, Escape
    // closes it unchanged; a focused cell takes Return and Space itself. While it is open no
    // key reaches the controls behind it, Tab among them.
    Keys.onPressed: event => {
        event.accepted = true
        const current = focusedIndex()
        let next = -1
        switch (event.key) {
        case Qt.Key_Left:
        case Qt.Key_Up:
            if (event.key === Qt.Key_Up && (event.modifiers & Qt.AltModifier)) {
                panel.dismiss()
                return
            }
            next = current - 1
            break
        case Qt.Key_Right:
        case Qt.Key_Down:
            next = current + 1
            break
        case Qt.Key_Home: next = 0; break
        case Qt.Key_End: next = count - 1; break
        case Qt.Key_Escape:
            panel.dismiss()
            return
        default:
            return
        }
        if (current < 0)
            focusSelected()
        else if (next >= 0 && next < count)
            focusCell(next)
    }
    Keys.onReleased: event => event.accepted = true
    Accessible.role: Accessible.List
    Accessible.name: qsTr("Languages")

    width: 16 + columns * columnWidth + (columns - 1) * columnSpacing
    height: 16 + 48 * rows + 8 * (rows - 1)

    // A soft shadow 8 below the card, fading out over about 18: the software renderer has no
    // blur, so it is a stack of faint, ever larger rounded rectangles.
    Repeater {
        model: 6
        Rectangle {
            required property int index
            readonly property real spread: index * 3
            Accessible.ignored: true
            x: -spread
            y: 8 - spread
            width: parent.width + 2 * spread
            height: parent.height + 2 * spread
            radius: 16 + spread
            color: Qt.rgba(0, 0, 0, 0.008)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.white
    }

    // Taps between the cells belong to the card, not to what lies under it.
    MouseArea {
        anchors.fill: parent
    }

    Grid {
        x: 8
        y: 8
        columns: panel.columns
        columnSpacing: panel.columnSpacing
        rowSpacing: 8

        Repeater {
            id: cells
            model: panel.options
            delegate: panel.cell
            onItemAdded: (index, item) => {
                const option = panel.options[index]
                item.objectName = "languageCell_" + index
                item.width = panel.columnWidth
                item.option = option
                item.isSelected = Qt.binding(() => panel.isSame(option, panel.selectedOption))
                item.action.connect(() => panel.select(option))
            }
        }
    }
}
