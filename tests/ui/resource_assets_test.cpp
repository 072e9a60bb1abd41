// The application's resources: font registration and the brand face, the images the views
// name, the symbol image provider and the application icon.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QJSValue>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <functional>

#include "tests/ui/qml_view_harness.h"
#include "ui/application_icon.h"
#include "ui/product_display_info.h"
#include "ui/resource_fonts.h"
#include "ui/symbol_image_provider.h"

namespace {

// Registers the provider on this engine and fetches it back by its id. The dynamic_cast gives null
// if the registered provider is not a QQuickImageProvider, and each test checks for that before
// use.
QQuickImageProvider* symbolProvider(QQmlEngine& engine) {
    addSymbolImageProvider(engine);
    return dynamic_cast<QQuickImageProvider*>(engine.imageProvider(QStringLiteral("symbol")));
}

// Calls the predicate once per pixel, row by row, and counts the pixels it accepts.
int countPixels(const QImage& image, const std::function<bool(QRgb)>& predicate) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (predicate(image.pixel(x, y))) ++count;
        }
    }
    return count;
}

// The image is filled with transparency before painting because a new QImage's bytes are not
// initialised. Without the fill, the alpha counts in the tests would include leftover data. The
// SVG is scaled to fill the whole size.
QImage renderSvg(QSvgRenderer& renderer, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    painter.end();
    return image;
}

// QFile::copy does not overwrite, so each target name must be new in its folder.
bool copyResource(const QString& from, const QString& to) {
    return QFile::copy(from, to);
}

// ---------------------------------------------------------------------------------------------
// Font registration

class ResourceFontsTest : public ::testing::Test {
  protected:
    // Fonts registered from the temporary folder are read lazily from their files; drop them
    // before the folder goes, and register the application's own fonts again.
    void TearDown() override {
        QFontDatabase::removeAllApplicationFonts();
        registerResourceFonts();
    }
};

// The folder mixes extensions, places and non-fonts so the returned order can be read off. All
// .otf files come before all .ttf files. Within each extension, the top level (a, m, in name
// order) comes before Fonts/ (c). The extension alone decides: b.ttf actually holds an OpenType
// face. e.txt has no font extension and broken.otf fails to register, so neither is returned.
TEST_F(ResourceFontsTest, RegistersOtfThenTtfTopLevelBeforeFontsFolderInNameOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("Fonts")));
    const QString fonts = root + QStringLiteral("/Fonts");
    ASSERT_TRUE(copyResource(QStringLiteral(":/halvik/Fonts/Pretendard-Regular.otf"),
                             root + QStringLiteral("/m.otf")));
    ASSERT_TRUE(copyResource(QStringLiteral(":/halvik/Fonts/BebasNeue-Regular.otf"),
                             root + QStringLiteral("/a.otf")));
    ASSERT_TRUE(copyResource(QStringLiteral(":/halvik/Fonts/Pretendard-Medium.otf"),
                             root + QStringLiteral("/b.ttf")));
    ASSERT_TRUE(copyResource(QStringLiteral(":/halvik/Fonts/Pretendard-SemiBold.otf"),
                             fonts + QStringLiteral("/c.otf")));
    ASSERT_TRUE(copyResource(QStringLiteral(":/halvik/Fonts/BebasNeue-Regular.otf"),
                             fonts + QStringLiteral("/d.ttf")));
    ASSERT_TRUE(copyResource(QStringLiteral(":/halvik/Fonts/Pretendard-LICENSE.txt"),
                             fonts + QStringLiteral("/e.txt")));
    // broken.otf sorts between a.otf and m.otf by name, so its absence from the list shows a file
    // that fails to load is dropped, not merely placed elsewhere.
    QFile broken(root + QStringLiteral("/broken.otf"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a font at all");
    broken.close();

    const QStringList expected = {
        root + QStringLiteral("/a.otf"),  root + QStringLiteral("/m.otf"),
        fonts + QStringLiteral("/c.otf"), root + QStringLiteral("/b.ttf"),
        fonts + QStringLiteral("/d.ttf"),
    };
    EXPECT_EQ(registerResourceFonts(root), expected);
}

// With no Fonts folder only the top-level file is returned. A root that does not exist gives an
// empty list rather than an error.
TEST_F(ResourceFontsTest, MissingFoldersAddNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(copyResource(QStringLiteral(":/halvik/Fonts/Pretendard-Regular.otf"),
                             dir.path() + QStringLiteral("/x.ttf")));
    EXPECT_EQ(registerResourceFonts(dir.path()),
              QStringList{dir.path() + QStringLiteral("/x.ttf")});
    EXPECT_TRUE(registerResourceFonts(dir.path() + QStringLiteral("/nowhere")).isEmpty());
}

// With no arguments the application's resource root is used. The list must hold exactly the four
// shipped faces in file name order, so adding a font file to the resources changes this result.
TEST_F(ResourceFontsTest, TheApplicationResourcesHoldTheFourFaces) {
    const QStringList expected = {
        QStringLiteral(":/halvik/Fonts/BebasNeue-Regular.otf"),
        QStringLiteral(":/halvik/Fonts/Pretendard-Medium.otf"),
        QStringLiteral(":/halvik/Fonts/Pretendard-Regular.otf"),
        QStringLiteral(":/halvik/Fonts/Pretendard-SemiBold.otf"),
    };
    EXPECT_EQ(registerResourceFonts(), expected);
}

// The window registers the faces of its first screen before it, the semi-bold one after it:
// together they are all four, each once.
TEST_F(ResourceFontsTest, FirstScreenAndLaterFacesSplitTheFour) {
    const QString root = QString::fromLatin1(kResourceRoot);
    // Fonts registered at start-up or by earlier tests are removed first. That way the semi-bold
    // style being absent and then present comes from these two calls alone.
    QFontDatabase::removeAllApplicationFonts();
    EXPECT_EQ(registerResourceFonts(root, FontFaces::firstScreen),
              (QStringList{QStringLiteral(":/halvik/Fonts/BebasNeue-Regular.otf"),
                           QStringLiteral(":/halvik/Fonts/Pretendard-Medium.otf"),
                           QStringLiteral(":/halvik/Fonts/Pretendard-Regular.otf")}));
    // Checked between the two calls: the first-screen set must leave the semi-bold style out.
    EXPECT_FALSE(QFontDatabase::styles(QStringLiteral("Pretendard")).contains("SemiBold"));
    EXPECT_EQ(registerResourceFonts(root, FontFaces::afterFirstScreen),
              QStringList{QStringLiteral(":/halvik/Fonts/Pretendard-SemiBold.otf")});
    EXPECT_TRUE(QFontDatabase::styles(QStringLiteral("Pretendard")).contains("SemiBold"));
}

// ---------------------------------------------------------------------------------------------
// Faces

TEST(BrandFontTest, HalvikResolvesToTheBrandFace) {
    EXPECT_EQ(brandFontFamily(), QStringLiteral("Bebas Neue"));
    // Requesting the brand name as a family must resolve to the family that brandFontFamily()
    // returns.
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("HALVIK"))).family(), brandFontFamily());
}

TEST(BrandFontTest, QmlTextInHalvikIsDrawnInTheBrandFace) {
    // Three texts show the same string: one through Theme.font with the brand name, one naming the
    // face directly, one through Theme.font with the system font. Their rendered pictures are
    // compared below.
    const auto scene = QmlViewHarness::fromSource(R"(
        import QtQuick
        Item {
            width: 400; height: 200
            Text { objectName: "brand"; y: 0; font: Theme.font("HALVIK", 48); text: "VEX 1.4" }
            Text { objectName: "direct"; y: 60; font.family: "Bebas Neue"; font.pixelSize: 48
                   text: "VEX 1.4" }
            Text { objectName: "system"; y: 120; font: Theme.font("system", 48); text: "VEX 1.4" }
        }
    )");
    ASSERT_TRUE(scene->errors().isEmpty()) << scene->errors().toStdString();
    QQuickItem* brand = scene->item("brand");
    ASSERT_NE(brand, nullptr);
    // Text exposes its resolved font as fontInfo, read here as a JavaScript object.
    EXPECT_EQ(
        brand->property("fontInfo").value<QJSValue>().property(QStringLiteral("family")).toString(),
        brandFontFamily());

    scene->settle(30);
    const QImage brandPicture = scene->grab(brand);
    // The brand text must match the directly named face pixel for pixel and differ from the system
    // font. This shows the brand request actually renders in the brand face.
    EXPECT_TRUE(brandPicture == scene->grab(scene->item("direct")));
    EXPECT_FALSE(brandPicture == scene->grab(scene->item("system")));
}

TEST(PretendardFontTest, ThemeFontsGiveThePretendardFaces) {
    // One of the four names has its style in lower case, to show Theme.font matches the style name
    // whatever its case.
    const auto scene = QmlViewHarness::fromSource(R"(
        import QtQuick
        Item {
            property font lowerRegular: Theme.font("Pretendard-regular", 16)
            property font regular: Theme.font("Pretendard-Regular", 16)
            property font medium: Theme.font("Pretendard-Medium", 16)
            property font semiBold: Theme.font("Pretendard-SemiBold", 16)
        }
    )");
    ASSERT_TRUE(scene->errors().isEmpty()) << scene->errors().toStdString();
    const auto info = [&](const char* name) {
        return QFontInfo(scene->root()->property(name).value<QFont>());
    };
    struct Face {
        const char* property;
        const char* style;
    };
    // Each property must resolve to the same family, the style named in the table and the 16-pixel
    // size passed to Theme.font.
    for (const Face face : {Face{"lowerRegular", "Regular"}, Face{"regular", "Regular"},
                            Face{"medium", "Medium"}, Face{"semiBold", "SemiBold"}}) {
        SCOPED_TRACE(face.property);
        EXPECT_EQ(info(face.property).family(), QStringLiteral("Pretendard"));
        EXPECT_EQ(info(face.property).styleName(), QLatin1String(face.style));
        EXPECT_EQ(info(face.property).pixelSize(), 16);
    }
    // The lower-case name must give the same weight as the correctly cased one, not some other
    // fallback.
    EXPECT_EQ(info("lowerRegular").weight(), info("regular").weight());
}

// With Pretendard Regular the application's default, a text that asks for the system's font
// still gets the platform's face, and the one that asked for nothing gets Pretendard.
TEST(PretendardFontTest, TheSystemFontStaysThePlatformsOnceRegularIsTheDefault) {
    const QFont before = QGuiApplication::font();
    const QString platformFamily = QFontInfo(before).family();
    // If the platform's default were already this face, the test could not tell the two results
    // apart.
    ASSERT_NE(platformFamily, QStringLiteral("Pretendard"));
    // This changes the application-wide font. Every result below is therefore copied into locals
    // and the old font restored before any ASSERT, because an ASSERT returns early and would leave
    // the change for later tests.
    useRegularFaceAsDefault();
    const auto scene = QmlViewHarness::fromSource(R"(
        import QtQuick
        Item {
            property font system: Theme.font("system", 11)
            property font plain: Qt.font({ pixelSize: 11 })
        }
    )");
    const auto info = [&](const char* name) {
        return QFontInfo(scene->root()->property(name).value<QFont>());
    };
    const bool loaded = scene->errors().isEmpty();
    const QString system = loaded ? info("system").family() : QString();
    const int systemSize = loaded ? info("system").pixelSize() : 0;
    const QString plain = loaded ? info("plain").family() : QString();
    QGuiApplication::setFont(before);
    ASSERT_TRUE(loaded) << scene->errors().toStdString();
    // A text asking for the system font keeps the platform family at the requested 11 pixels. A
    // text asking for no family inherits the new default.
    EXPECT_EQ(system, platformFamily);
    EXPECT_EQ(systemSize, 11);
    EXPECT_EQ(plain, QStringLiteral("Pretendard"));
}

// ---------------------------------------------------------------------------------------------
// Images

struct ImageCase {
    // A resource path, read both as XML and by QSvgRenderer.
    const char* path;
    // The width and height the file must declare, both as its default size and as its viewBox from
    // 0,0.
    int width;
    int height;
    bool blackSymbol;  // a single-colour black shape, for the views to recolour
};

const ImageCase kImages[] = {
    {":/halvik/images/halvik_logo.svg", 95, 20, false},
    {":/halvik/images/img_cover_vex.svg", 800, 200, false},
    {":/halvik/images/img_cover_korra.svg", 800, 200, false},
    {":/halvik/images/img_cover_rivo.svg", 800, 200, false},
    {":/halvik/images/img_cover_brisa.svg", 800, 200, false},
    {":/halvik/images/img_cover_lumo.svg", 800, 200, false},
    {":/halvik/images/img_cover_parlane.svg", 600, 200, false},
    {":/halvik/images/img_cover_orbis.svg", 600, 200, false},
    {":/halvik/images/txt_note.svg", 720, 140, false},
    {":/halvik/images/img_usb.svg", 480, 140, false},
    {":/halvik/images/img_usb_re.svg", 480, 140, false},
    {":/halvik/images/loading_dark_s.svg", 56, 56, false},
    {":/halvik/images/ic_language.svg", 24, 24, true},
    {":/halvik/images/ic_update.svg", 24, 24, true},
    {":/halvik/images/xmark.svg", 24, 24, true},
    {":/halvik/images/play.fill.svg", 28, 28, true},
    {":/halvik/images/chevron.up.svg", 16, 16, true},
    {":/halvik/images/chevron.down.svg", 16, 16, true},
    {":/halvik/images/checkmark.svg", 18, 18, true},
    {":/halvik/icons/halvik-updater.svg", 256, 256, false},
};

// Each entry is checked for well-formed XML with an svg root, for its size, and for enough painted
// pixels. Symbol entries must also draw in black only.
TEST(ResourceImagesTest, EveryImageIsAFontFreeSvgOfItsSize) {
    for (const ImageCase& image : kImages) {
        const QString path = QString::fromLatin1(image.path);
        SCOPED_TRACE(image.path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));

        // Letters are drawn as shapes and nothing is a bitmap: the pictures look the same
        // whatever fonts the machine has.
        QXmlStreamReader xml(&file);
        // Collects the name of every start element. The first must be svg, and no text or image
        // element may appear anywhere.
        QStringList elements;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement)
                elements.append(xml.name().toString());
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_EQ(elements.value(0), QStringLiteral("svg"));
        EXPECT_FALSE(elements.contains(QStringLiteral("text")));
        EXPECT_FALSE(elements.contains(QStringLiteral("image")));

        QSvgRenderer renderer(path);
        ASSERT_TRUE(renderer.isValid());
        // The default size and the viewBox must both equal the table's size, so one user unit is
        // one pixel at the natural size.
        EXPECT_EQ(renderer.defaultSize(), QSize(image.width, image.height));
        EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, image.width, image.height));

        const QImage picture = renderSvg(renderer, renderer.defaultSize());
        // At least a fiftieth of the area must be painted, which catches a picture that renders
        // blank. For a 24 x 24 symbol that means more than 576 / 50 = 11 painted pixels, using
        // integer division.
        const int painted = countPixels(picture, [](QRgb p) { return qAlpha(p) > 0; });
        EXPECT_GT(painted, picture.width() * picture.height() / 50);
        // ARGB32 is not premultiplied, so the soft edges of a black shape still read 0,0,0. Any
        // painted pixel with a non-zero channel therefore means a second colour.
        if (image.blackSymbol) {
            EXPECT_EQ(countPixels(picture,
                                  [](QRgb p) {
                                      return qAlpha(p) > 0 && (qRed(p) | qGreen(p) | qBlue(p)) != 0;
                                  }),
                      0);
        }
    }
}

// Every picture a view or a poster names by a literal path or symbol name is in the resources.
TEST(ResourceImagesTest, ViewsAndPostersNameOnlyExistingImages) {
    // Names carry no folder or extension, matching how product info and the views give them.
    const auto exists = [](const QString& name) {
        return QFile::exists(QStringLiteral(":/halvik/images/") + name + QStringLiteral(".svg"));
    };
    // Walks every product variant; a variant with no image name is skipped.
    for (int v = 0; v < kProductVariantCount; ++v) {
        const ProductDisplayInfo info = displayInfo(static_cast<ProductVariant>(v));
        if (info.imageName) {
            EXPECT_TRUE(exists(*info.imageName)) << info.imageName->toStdString();
        }
    }

    // Finds literal names after either the images folder or the symbol scheme. The lazy capture
    // stops at the first .svg, ? or quote. So chevron.down?color=... yields chevron.down, and
    // play.fill.svg yields play.fill. A name built by concatenation puts a quote right after the
    // prefix and is not matched.
    const QRegularExpression named(QStringLiteral(
        R"((?:qrc:/halvik/images/|image://symbol/)([A-Za-z0-9_.]+?)(?:\.svg|\?|"))"));
    QStringList found;
    // Reads every .qml file in the views' resource folder.
    QDirIterator qml(QStringLiteral(":/halvik/qml"), {QStringLiteral("*.qml")}, QDir::Files);
    while (qml.hasNext()) {
        QFile file(qml.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& match : named.globalMatch(text)) {
            found.append(match.captured(1));
            EXPECT_TRUE(exists(match.captured(1)))
                << qml.fileName().toStdString() << ": " << match.captured(1).toStdString();
        }
    }
    // At least one name must be found, so a pattern that matches nothing cannot let the test pass
    // with nothing checked.
    EXPECT_FALSE(found.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Symbol image provider

TEST(SymbolImageProviderTest, RecoloursEveryPaintedPixelAtTheRequestedSize) {
    QQmlEngine engine;
    QQuickImageProvider* provider = symbolProvider(engine);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->imageType(), QQmlImageProviderBase::Image);

    QSize original;
    // %23 is an escaped '#', so the colour asked for is #B32D26. The 24 x 24 symbol is requested
    // at 48 x 48, while original still reports its natural size.
    const QImage image =
        provider->requestImage(QStringLiteral("xmark?color=%23B32D26"), &original, QSize(48, 48))
            .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(original, QSize(24, 24));
    ASSERT_EQ(image.size(), QSize(48, 48));
    // The cross's centre is fully covered, its corners are empty.
    EXPECT_EQ(image.pixel(24, 24), qRgb(0xB3, 0x2D, 0x26));
    EXPECT_EQ(qAlpha(image.pixel(1, 46)), 0);
    // Every touched pixel takes the colour; edges keep their coverage.
    EXPECT_GT(countPixels(image, [](QRgb p) { return qAlpha(p) == 255; }), 50);
    EXPECT_GT(countPixels(image, [](QRgb p) { return qAlpha(p) > 0 && qAlpha(p) < 255; }), 0);
    // Every pixel above about a quarter coverage must be within 3 of the requested colour in each
    // channel. Fainter edge pixels are excluded, since their un-premultiplied colour rounds less
    // exactly.
    EXPECT_EQ(countPixels(image,
                          [](QRgb p) {
                              return qAlpha(p) > 64 &&
                                     (qAbs(qRed(p) - 0xB3) > 3 || qAbs(qGreen(p) - 0x2D) > 3 ||
                                      qAbs(qBlue(p) - 0x26) > 3);
                          }),
              0);
}

TEST(SymbolImageProviderTest, SizesWithoutColourAndUnknownNames) {
    QQmlEngine engine;
    QQuickImageProvider* provider = symbolProvider(engine);
    ASSERT_NE(provider, nullptr);
    QSize original;

    // No colour: the picture keeps its own (the spinner's leading bar is #222222).
    const QImage spinner = provider->requestImage(QStringLiteral("loading_dark_s"), &original, {})
                               .convertToFormat(QImage::Format_ARGB32);
    // An empty requested size gives the picture at its natural 56 x 56.
    EXPECT_EQ(original, QSize(56, 56));
    EXPECT_EQ(spinner.size(), QSize(56, 56));
    EXPECT_EQ(spinner.pixel(28, 8), qRgb(0x22, 0x22, 0x22));

    // One side given: the other follows the picture's proportions.
    EXPECT_EQ(
        provider->requestImage(QStringLiteral("halvik_logo"), &original, QSize(190, 0)).size(),
        QSize(190, 40));
    // The logo is 95 x 20. A width of 190 gives 190 × 20 / 95 = 40 high. A height of 10 gives 95 ×
    // 10 / 20 = 47.5 wide, rounded to 48. A colour in the id does not change the size.
    EXPECT_EQ(
        provider
            ->requestImage(QStringLiteral("halvik_logo?color=%23FFFFFF"), &original, QSize(0, 10))
            .size(),
        QSize(48, 10));

    // Unknown names with or without a colour, an empty id, and an id that climbs out of the images
    // folder must each give a null image.
    for (const char* id :
         {"no-such-symbol", "no-such-symbol?color=%23B32D26", "", "../qml/Theme"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(provider->requestImage(QLatin1String(id), &original, QSize(24, 24)).isNull());
    }

    // An unreadable colour leaves the symbol as it is drawn.
    const QImage uncoloured =
        provider->requestImage(QStringLiteral("xmark?color=not-a-colour"), &original, QSize(48, 48))
            .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(uncoloured.pixel(24, 24), qRgb(0, 0, 0));
}

TEST(SymbolImageProviderTest, QmlImagesGetTheColourFromTheirUrl) {
    // The first colour is escaped in the literal; the second is escaped at run time, where
    // String(blue) gives #2255aa and encodeURIComponent turns its '#' into %23. The third image
    // has no colour and no sourceSize, so it takes the checkmark's natural 18 x 18.
    const auto scene = QmlViewHarness::fromSource(R"(
        import QtQuick
        Item {
            width: 400; height: 200
            Image { objectName: "escaped"; x: 0; sourceSize: Qt.size(36, 36)
                    source: "image://symbol/checkmark?color=%23B32D26" }
            property color blue: "#2255AA"
            Image { objectName: "encoded"; x: 60; sourceSize: Qt.size(36, 36)
                    source: "image://symbol/checkmark?color=" + encodeURIComponent(String(blue)) }
            Image { objectName: "plain"; x: 120; source: "image://symbol/checkmark" }
        }
    )");
    ASSERT_TRUE(scene->errors().isEmpty()) << scene->errors().toStdString();
    scene->settle(30);  // images from providers load after the first frame
    struct Case {
        const char* name;
        QSize size;
        QRgb color;
    };
    for (const Case c : {Case{"escaped", QSize(36, 36), qRgb(0xB3, 0x2D, 0x26)},
                         Case{"encoded", QSize(36, 36), qRgb(0x22, 0x55, 0xAA)},
                         Case{"plain", QSize(18, 18), qRgb(0, 0, 0)}}) {
        SCOPED_TRACE(c.name);
        QQuickItem* item = scene->item(c.name);
        ASSERT_NE(item, nullptr);
        // The Image's size follows the picture the provider returned, so it shows which size was
        // served.
        EXPECT_EQ(QSizeF(item->width(), item->height()), QSizeF(c.size));
        const QImage picture = scene->grab(item);
        // The alpha byte is masked off so that only the colour is compared.
        EXPECT_GT(
            countPixels(picture, [&](QRgb p) { return (p & 0xFFFFFF) == (c.color & 0xFFFFFF); }),
            5);
        EXPECT_GT(countPixels(picture, [](QRgb p) { return (p & 0xFFFFFF) == 0xFFFFFF; }), 5);
        // Only the white window and blends of it with the colour: nothing of another colour.
        EXPECT_EQ(countPixels(picture,
                              [&](QRgb p) {
                                  // A blend of the colour with the harness's white window has
                                  // every channel between the colour's value and 255. A channel
                                  // more than 2 below the colour's value therefore means some
                                  // other colour.
                                  return qRed(p) < qRed(c.color) - 2 ||
                                         qGreen(p) < qGreen(c.color) - 2 ||
                                         qBlue(p) < qBlue(c.color) - 2;
                              }),
                  0);
    }
}

// ---------------------------------------------------------------------------------------------
// Application icon

class ApplicationIconTest : public ::testing::Test {
  protected:
    void TearDown() override { QGuiApplication::setWindowIcon(previous_); }
    // Read when the fixture is built, before the test body runs, and put back in TearDown so a
    // test's icon does not reach later tests.
    QIcon previous_ = QGuiApplication::windowIcon();
};

TEST_F(ApplicationIconTest, AppliesTheIconFromTheResources) {
    // Cleared first, so a non-null icon afterwards can only have come from applyApplicationIcon.
    QGuiApplication::setWindowIcon(QIcon());
    EXPECT_TRUE(applyApplicationIcon());
    const QIcon icon = QGuiApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage picture =
        icon.pixmap(QSize(256, 256)).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), QSize(256, 256));
    EXPECT_EQ(qAlpha(picture.pixel(2, 2)), 0);                   // outside the rounded square
    EXPECT_EQ(picture.pixel(186, 186), qRgb(0xB3, 0x2D, 0x26));  // the update badge
}

TEST_F(ApplicationIconTest, KeepsTheCurrentIconWhenTheFileIsMissingOrBroken) {
    // The check below compares cacheKey values, which proves the very same icon object is still
    // set, not just a similar-looking one.
    const QIcon marker(QStringLiteral(":/halvik/images/xmark.svg"));
    QGuiApplication::setWindowIcon(marker);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString brokenPath = dir.path() + QStringLiteral("/broken.svg");
    QFile broken(brokenPath);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<svg this is not");
    broken.close();

    // A resource that does not exist, a file that is not valid SVG, and a directory must each make
    // the call return false.
    for (const QString& path :
         {QStringLiteral(":/halvik/icons/no-such-icon.svg"), brokenPath, dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(applyApplicationIcon(path));
        EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), marker.cacheKey());
    }
}

}  // namespace
