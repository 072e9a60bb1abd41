// File names from the manifest as request URLs: what is encoded, what is kept, and the names
// that give no URL at all.

#include "firmware/firmware_file_url.h"

#include <gtest/gtest.h>

namespace {

const QUrl kBase(QStringLiteral("https://fw.example.com/halvikbluetoothmanager/"));

QString resolved(const QString& name, const QUrl& base = kBase) {
    const std::optional<QUrl> url = resolveFileURL(name, base);
    return url ? QString::fromLatin1(url->toEncoded()) : QStringLiteral("<none>");
}

TEST(FirmwareFileUrl, EncodesANameForTheServersPath) {
    const QString dir = QStringLiteral("https://fw.example.com/halvikbluetoothmanager/");
    const struct {
        const char* name;  // UTF-8
        const char* expected;
    } cases[] = {
        {"VX-E V1.0.img", "VX-E%20V1.0.img"},
        {"a;b?c#d.img", "a%3Bb%3Fc%23d.img"},
        // A name is written unencoded in the manifest: '%' is a character of the name.
        {"V%201.img", "V%25201.img"},
        {"\xc3\xbc\xe6\x97\xa5.img", "%C3%BC%E6%97%A5.img"},
        {"[x]{y}|^`\"<>\\.img", "%5Bx%5D%7By%7D%7C%5E%60%22%3C%3E%5C.img"},
        {"A-z_0.9~!$&'()*+,=@.img", "A-z_0.9~!$&'()*+,=@.img"},
        {"lang/fr/x:1.img", "lang/fr/x:1.img"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolved(QString::fromUtf8(c.name)), dir + QString::fromUtf8(c.expected));
    }
}

TEST(FirmwareFileUrl, ResolvesAsAReferenceAgainstTheBase) {
    EXPECT_EQ(resolved(QStringLiteral("x.img"), QUrl(QStringLiteral("http://127.0.0.1:8080/fw/"))),
              "http://127.0.0.1:8080/fw/x.img");
    EXPECT_EQ(resolved(QStringLiteral("../x.img")), "https://fw.example.com/x.img");
    EXPECT_EQ(resolved(QStringLiteral("/top.img")), "https://fw.example.com/top.img");
}

TEST(FirmwareFileUrl, ACompleteUrlIsTakenAsItIs) {
    EXPECT_EQ(resolved(QStringLiteral("https://mirror.example.com/vx/x.img?k=1")),
              "https://mirror.example.com/vx/x.img?k=1");
    EXPECT_EQ(resolved(QStringLiteral("http://127.0.0.1:9/x.img"), QUrl()),
              "http://127.0.0.1:9/x.img");
}

TEST(FirmwareFileUrl, NoUrlWithoutAnAbsoluteResult) {
    EXPECT_EQ(resolved(QStringLiteral("x.img"), QUrl()), "<none>");
    EXPECT_EQ(resolved(QStringLiteral("x.img"), QUrl(QStringLiteral("relative/dir/"))), "<none>");
    // Encoded, the part before the colon is no valid scheme.
    EXPECT_EQ(resolved(QStringLiteral("x y:z.img")), "<none>");
    // An unpaired surrogate has no UTF-8 bytes to encode.
    EXPECT_EQ(resolved(QString(QChar(0xD800)) + QStringLiteral(".img")), "<none>");
}

}  // namespace
