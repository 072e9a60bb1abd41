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
                width: list.columnWidth
                option: modelData
                isSelected: list.selectedLanguageId !== null && list.selectedLanguageId !== undefined
                            && modelData.id === list.selectedLanguageId
                onAction: list.select(modelData)
            }
        }
    }
}
