// The language selection screen's open drop-down, drawn as the firmware update screen's.
import QtQuick

FirmwareLanguageListPanel {
    cell: Component {
        LanguageCell {}
    }
}
