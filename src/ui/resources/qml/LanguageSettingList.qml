// The headset's voice-prompt languages in a grid, in the order the headset lists them; rows
// beyond the area's height run on below it.
import QtQuick

Item {
    id: list

    property var options: []
    property var selectedLanguageId: null
    property int columns: 4
    property int columnWidth: 148
    property int columnSpacing: 12
    signal select(var option)

    Accessible.role: Accessible.List
    Accessible.name: qsTr("Voice prompt languages")

    Grid {
        columns: list.columns
        columnSpacing: list.columnSpacing
        rowSpacing: 12

        Repeater {
            model: list.options
            delegate: LanguageSettingCell {
                required property var modelData
                required property int index
                objectName: "languageCell_" + index
                option: modelData
            }
            // Wired here rather than in the delegate, which cannot see this file's ids.
            onItemAdded: (index, item) => {
                const cell = item as LanguageSettingCell
                cell.width = Qt.binding(() => list.columnWidth)
                cell.isSelected = Qt.binding(
                    () => list.selectedLanguageId !== null && list.selectedLanguageId !== undefined
                          && cell.option && cell.option.id === list.selectedLanguageId)
                cell.action.connect(() => list.select(cell.option))
            }
        }
    }
}
