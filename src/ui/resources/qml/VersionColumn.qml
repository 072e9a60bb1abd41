// A caption over a version figure in the brand face: one side of the firmware update screen's
// "current -> new" comparison.
import QtQuick

Item {
    id: column

    property string title
    property string version
    property color color: Theme.bodyText
    // How a screen reader names the figure ("Installed version", "New version"); the figure
    // is read as a text of its own, "Installed version 1.0.0".
    property string accessibleLabel: title

    width: 282
    height: 116

    Column {
        width: parent.width
        spacing: 12

        Text {
            objectName: "versionColumnTitle"
            width: column.width
            text: column.title
            font: Theme.font("Pretendard-Regular", 20)
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            Accessible.ignored: true
        }

        Text {
            objectName: "versionColumnVersion"
            width: column.width
            text: column.version
            font: Theme.font("HALVIK", 60)
            color: column.color
            horizontalAlignment: Text.AlignHCenter
            // Long version texts shrink to 65 % before they are cut.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 39
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            //: %1 is "Installed version" or "New version", %2 the version, e.g. 1.1.0
            Accessible.name: qsTr("%1 %2").arg(column.accessibleLabel).arg(column.version)
        }
    }
}
