// One product line's poster, as the home screen shows it: every element is given its frame's
// size and placed at the frame's position on the 800 x 600 design canvas. Texts stay on one
// line and shrink to fit their frames in both directions (the 37-high name frames of the generic
// and the Rivo posters set their names smaller), never below their minimum scale, rounded up to
// whole pixels; what still does not fit is cut short with an ellipsis.
import QtQuick

Item {
    id: poster

    // ProductDisplayInfo as Format.productDisplayInfo() gives it; absent values are null.
    property var info: ({})

    readonly property bool hasSubTitle: !!info.subTitle && !!info.seriesLabelFrame
    readonly property bool hasImage: !!info.imageName

    function frame(value) {
        return value ? value : Qt.rect(0, 0, 0, 0)
    }

    width: info.canvasSize ? info.canvasSize.width : 800
    height: info.canvasSize ? info.canvasSize.height : 600

    Rectangle {
        objectName: "posterBackground"
        anchors.fill: parent
        color: Theme.background
    }

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "updaterTitle"
        readonly property rect area: poster.frame(poster.info.updaterSoftwareLabelFrame)
        x: area.x
        y: area.y
        width: area.width
        height: area.height
        text: poster.info.updaterTitle ?? ""
        textFormat: Text.PlainText
        font: Theme.font("Pretendard-Regular", 24)
        color: Theme.secondaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.Fit
        minimumPixelSize: Math.ceil(font.pixelSize * 0.8)
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        elide: Text.ElideRight
    }

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "mainTitle"
        readonly property rect area: poster.frame(poster.info.halvikLabelFrame)
        x: area.x
        y: area.y
        width: area.width
        height: area.height
        text: poster.info.mainTitle ?? ""
        textFormat: Text.PlainText
        font: Theme.font(poster.info.mainTitleFontName ?? "HALVIK",
                         poster.info.mainTitleFontSize ?? 48)
        color: Theme.primaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.Fit
        minimumPixelSize: Math.ceil(font.pixelSize * 0.7)
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        elide: Text.ElideRight
    }

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "productName"
        readonly property rect area: poster.frame(poster.info.halvikProductLabelFrame)
        x: area.x
        y: area.y
        width: area.width
        height: area.height
        text: poster.info.productName ?? ""
        textFormat: Text.PlainText
        font: Theme.font(poster.info.productNameFontName ?? "HALVIK",
                         poster.info.productNameFontSize ?? 48)
        color: Theme.primaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.Fit
        minimumPixelSize: Math.ceil(font.pixelSize * 0.7)
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        elide: Text.ElideRight
    }

    // Drawn only with both a tag and a frame for it.
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "subTitle"
        readonly property rect area: poster.frame(poster.info.seriesLabelFrame)
        visible: poster.hasSubTitle
        x: area.x
        y: area.y
        width: area.width
        height: area.height
        text: poster.hasSubTitle ? poster.info.subTitle : ""
        textFormat: Text.PlainText
        font: Theme.font("Pretendard-Medium", 24)
        color: Theme.primaryText
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.Fit
        minimumPixelSize: Math.ceil(font.pixelSize * 0.8)
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        elide: Text.ElideRight
    }

    Image {
        objectName: "productImage"
        readonly property rect area: poster.frame(poster.info.productImageFrame)
        visible: poster.hasImage
        x: area.x
        y: area.y
        width: area.width
        height: area.height
        source: poster.hasImage ? "qrc:/halvik/images/" + poster.info.imageName + ".svg" : ""
        sourceSize.width: area.width
        sourceSize.height: area.height
        fillMode: Image.PreserveAspectFit
        clip: true
        smooth: true
    }
}
