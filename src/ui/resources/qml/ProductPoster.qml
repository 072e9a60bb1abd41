// One product line's poster, as the home screen shows it: every element is placed by its frame
// on the 800 x 600 design canvas. Texts stay on one line and shrink to fit their frames in both
// directions (the 37-high name frames of the generic and the Rivo posters set their names
// smaller), never below their minimum scale, rounded up to whole pixels; what still does not fit
// is cut short with an ellipsis.
//
// The word-mark, the product name and the tag form one line. Their frames were drawn around a
// wider brand face than the one shipped, so centring each word in its own frame would leave wide
// holes between them. Each word is given the width the loaded face gives it instead (at most its
// frame's); the line keeps the designed spaces between the frames and is centred where the
// designed line is.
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

    // The width a word takes at the size its frame's height leaves it (never below its
    // minimum size), at most the frame's width.
    function wordWidth(word: Text, metrics: TextMetrics, face: FontMetrics, area: rect): real {
        const size = word.font.pixelSize
        const fitted = face.height > area.height
                ? Math.max(word.minimumPixelSize, Math.floor(size * area.height / face.height))
                : size
        return Math.min(area.width, Math.ceil(metrics.advanceWidth * fitted / size))
    }

    readonly property rect mainArea: frame(info.halvikLabelFrame)
    readonly property rect productArea: frame(info.halvikProductLabelFrame)
    readonly property rect subTitleArea: frame(info.seriesLabelFrame)
    // The designed spaces between the frames, and the designed line's middle.
    readonly property real mainToProduct: productArea.x - (mainArea.x + mainArea.width)
    readonly property real productToSubTitle: subTitleArea.x - (productArea.x + productArea.width)
    readonly property real lineCentre:
        (mainArea.x + (hasSubTitle ? subTitleArea.x + subTitleArea.width
                                   : productArea.x + productArea.width)) / 2
    readonly property real lineWidth: mainTitle.width + mainToProduct + productName.width
                                      + (hasSubTitle ? productToSubTitle + subTitle.width : 0)
    readonly property real lineX: Math.round(lineCentre - lineWidth / 2)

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
        id: mainTitle
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "mainTitle"
        readonly property rect area: poster.mainArea
        x: poster.lineX
        y: area.y
        width: poster.wordWidth(mainTitle, mainTitleMetrics, mainTitleFace, area)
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

    TextMetrics {
        id: mainTitleMetrics
        font: mainTitle.font
        text: mainTitle.text
    }
    FontMetrics {
        id: mainTitleFace
        font: mainTitle.font
    }

    Text {
        id: productName
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "productName"
        readonly property rect area: poster.productArea
        x: mainTitle.x + mainTitle.width + poster.mainToProduct
        y: area.y
        width: poster.wordWidth(productName, productNameMetrics, productNameFace, area)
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

    TextMetrics {
        id: productNameMetrics
        font: productName.font
        text: productName.text
    }
    FontMetrics {
        id: productNameFace
        font: productName.font
    }

    // Drawn only with both a tag and a frame for it.
    Text {
        id: subTitle
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "subTitle"
        readonly property rect area: poster.subTitleArea
        visible: poster.hasSubTitle
        x: productName.x + productName.width + poster.productToSubTitle
        y: area.y
        width: poster.wordWidth(subTitle, subTitleMetrics, subTitleFace, area)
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

    TextMetrics {
        id: subTitleMetrics
        font: subTitle.font
        text: subTitle.text
    }
    FontMetrics {
        id: subTitleFace
        font: subTitle.font
    }

    Image {
        objectName: "productImage"
        readonly property rect area: poster.frame(poster.info.productImageFrame)
        visible: poster.hasImage
        x: area.x
        y: area.y
        width: area.width
        height: area.height
        // As the logo is, not from the file: no image format plugin before the first frame.
        source: poster.hasImage ? "image://symbol/" + poster.info.imageName : ""
        sourceSize.width: area.width
        sourceSize.height: area.height
        fillMode: Image.PreserveAspectFit
        clip: true
        smooth: true
    }
}
