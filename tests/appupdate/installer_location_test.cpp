/*
 * Exercises the helpers that turn a manifest's file field into a download address and a local
 * name, then save the download. installerURL resolves a field against a base, installerFileName
 * cuts a field down to its last component, numberedInstallerName makes alternative names for taken
 * ones, and moveInstallerIntoPlace moves a hidden downloaded file to the first free name.
 * createDownloadsFolder makes the target folder with its parents. Failures arrive as thrown
 * AppUpdateError or FileSystemError values, which the tests catch and inspect by case.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <optional>

#include "appupdate/app_update_error.h"
#include "appupdate/installer_location.h"
#include "firmware/file_system_error.h"
#include "tests/support/qt_printers.h"

namespace {

// The trailing slash makes relative names resolve inside halvikbluetoothmanager rather than
// replacing it.
const QUrl kBase(QStringLiteral("https://updates.example.com/halvikbluetoothmanager/"));

bool isEmptyInstallerFileName(const AppUpdateError& error) {
    return error.is<AppUpdateError::EmptyInstallerFileName>();
}

TEST(InstallerURL, ResolvesRelativeNamesAgainstTheBase) {
    // Surrounding spaces are trimmed, the inner space is encoded as %20, and a prefix such as
    // "mac/" is joined before the name.
    EXPECT_EQ(installerURL(QStringLiteral(" Setup.pkg "), QString(), kBase),
              QUrl(QStringLiteral("https://updates.example.com/halvikbluetoothmanager/Setup.pkg")));
    EXPECT_EQ(
        installerURL(QStringLiteral("My Setup.pkg"), QString(), kBase).toString(QUrl::FullyEncoded),
        QStringLiteral("https://updates.example.com/halvikbluetoothmanager/My%20Setup.pkg"));
    EXPECT_EQ(installerURL(QStringLiteral("Setup.pkg"), QStringLiteral("mac/"), kBase)
                  .toString(QUrl::FullyEncoded),
              QStringLiteral("https://updates.example.com/halvikbluetoothmanager/mac/Setup.pkg"));
    // A full address is used as it is, whatever the prefix.
    EXPECT_EQ(installerURL(QStringLiteral("https://cdn.example.net/x/Setup.pkg"),
                           QStringLiteral("mac/"), kBase)
                  .toString(QUrl::FullyEncoded),
              QStringLiteral("https://cdn.example.net/x/Setup.pkg"));
}

TEST(InstallerURL, BlankNameIsEmptyInstallerFileName) {
    // Both a null string and white space alone count as no name.
    for (const QString& blank : {QString(), QStringLiteral(" \t\n")}) {
        try {
            installerURL(blank, QString(), kBase);
            ADD_FAILURE() << "no error for " << blank.toStdString();
        } catch (const AppUpdateError& error) {
            EXPECT_TRUE(isEmptyInstallerFileName(error)) << error.caseName();
        }
    }
}

struct FileNameCase {
    const char* field;
    // A null expected value marks a field that must throw emptyInstallerFileName.
    const char* expected;  // nullptr: emptyInstallerFileName
};

class InstallerFileName : public testing::TestWithParam<FileNameCase> {};

// The try block covers both outcomes: ASSERT_NE fails when a name comes back where an error was
// expected, and the catch fails when an error comes where a name was expected.
TEST_P(InstallerFileName, TakesTheLastComponentAndNeverClimbsOut) {
    const QString field = QString::fromUtf8(GetParam().field);
    try {
        const QString name = installerFileName(field);
        ASSERT_NE(GetParam().expected, nullptr)
            << field.toStdString() << " gave " << name.toStdString();
        EXPECT_EQ(name, QString::fromUtf8(GetParam().expected)) << field.toStdString();
    } catch (const AppUpdateError& error) {
        EXPECT_EQ(GetParam().expected, nullptr) << field.toStdString() << " failed";
        EXPECT_TRUE(isEmptyInstallerFileName(error)) << error.caseName();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstallerFileName,
    testing::Values(FileNameCase{"Setup.pkg", "Setup.pkg"},
                    FileNameCase{" My Setup.pkg\n", "My Setup.pkg"},
                    FileNameCase{"mac/2024/Setup.pkg", "Setup.pkg"}, FileNameCase{"../x", "x"},
                    FileNameCase{"../../etc/passwd", "passwd"},
                    FileNameCase{"/abs/Setup.pkg", "Setup.pkg"}, FileNameCase{"dir/", "dir"},
                    FileNameCase{"https://cdn.example.net/a/My%20Setup.pkg?x=1", "My Setup.pkg"},
                    FileNameCase{"..", nullptr}, FileNameCase{".", nullptr},
                    FileNameCase{"a/..", nullptr}, FileNameCase{"/", nullptr},
                    FileNameCase{"  ", nullptr}, FileNameCase{"", nullptr},
                    FileNameCase{"https://cdn.example.net/", nullptr},
                    FileNameCase{"https://cdn.example.net/a/%2E%2E", nullptr}));

// The number goes before ".tar.gz" or ".TAR.XZ" as a whole, while "1.2" in "updater-1.2.deb" stays
// in the stem; a name starting or ending with a dot gets the number at its end.
TEST(NumberedInstallerName, NumbersBeforeTheWholeExtension) {
    const struct {
        const char* name;
        int attempt;
        const char* numbered;
    } cases[] = {
        {"Setup.pkg", 1, "Setup (1).pkg"},
        {"Setup.pkg", 999, "Setup (999).pkg"},
        {"Notes", 1, "Notes (1)"},
        {"halvik-updater-9.9.9.tar.gz", 1, "halvik-updater-9.9.9 (1).tar.gz"},
        {"a.TAR.XZ", 2, "a (2).TAR.XZ"},
        {"updater-1.2.deb", 1, "updater-1.2 (1).deb"},
        {".profile", 1, ".profile (1)"},
        {"Setup.", 1, "Setup. (1)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numberedInstallerName(QString::fromUtf8(c.name), c.attempt),
                  QString::fromUtf8(c.numbered))
            << c.name;
    }

    const QRegularExpression uuidName(QStringLiteral(
        "^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}-Setup\\.pkg$"));
    // Attempt 1000 switches to a UUID before the name, and two calls give different names.
    const QString first = numberedInstallerName(QStringLiteral("Setup.pkg"), 1000);
    EXPECT_TRUE(uuidName.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(numberedInstallerName(QStringLiteral("Setup.pkg"), 1000), first);
}

// A downloads folder with a hidden source file in it, as the download leaves it.
class MoveInstaller : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The source is a hidden file in the same folder, as the download leaves it.
        source_ = dir_.filePath(QStringLiteral(".download-part"));
        write(source_, "new installer");
    }

    // Static so it can be used on any path; ASSERT here returns only from the helper.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList entries() const {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    QTemporaryDir dir_;
    QString source_;
};

TEST_F(MoveInstaller, FreeNameIsUsedAsItIs) {
    const QString saved = moveInstallerIntoPlace(source_, dir_.path(), QStringLiteral("Setup.pkg"));
    EXPECT_EQ(saved, dir_.filePath(QStringLiteral("Setup.pkg")));
    EXPECT_EQ(read(saved), "new installer");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Setup.pkg")});
}

TEST_F(MoveInstaller, TakenNamesAreNeverReplaced) {
    write(dir_.filePath(QStringLiteral("Setup.pkg")), "first");
    write(dir_.filePath(QStringLiteral("Setup (1).pkg")), "second");
    // A dangling link is taken too: a rename would replace it silently.
    ASSERT_TRUE(QFile::link(dir_.filePath(QStringLiteral("gone")),
                            dir_.filePath(QStringLiteral("Setup (2).pkg"))));

    const QString saved = moveInstallerIntoPlace(source_, dir_.path(), QStringLiteral("Setup.pkg"));
    // Setup.pkg, Setup (1).pkg and the link at Setup (2).pkg are all taken, so 3 is the first free
    // number.
    EXPECT_EQ(saved, dir_.filePath(QStringLiteral("Setup (3).pkg")));
    EXPECT_EQ(read(saved), "new installer");
    EXPECT_EQ(read(dir_.filePath(QStringLiteral("Setup.pkg"))), "first");
    EXPECT_EQ(read(dir_.filePath(QStringLiteral("Setup (1).pkg"))), "second");
    EXPECT_FALSE(QFile::exists(source_));
}

TEST_F(MoveInstaller, AfterNineHundredNinetyNineTakenNamesAUuidNameIsUsed) {
    write(dir_.filePath(QStringLiteral("Notes")), "taken");
    // Notes and Notes (1) through Notes (999) fill all 1000 names tried before the UUID form.
    for (int n = 1; n <= 999; ++n)
        write(dir_.filePath(numberedInstallerName(QStringLiteral("Notes"), n)), "");

    const QString saved = moveInstallerIntoPlace(source_, dir_.path(), QStringLiteral("Notes"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/[0-9a-f-]{36}-Notes$")).match(saved).hasMatch())
        << saved.toStdString();
    EXPECT_EQ(read(saved), "new installer");
    // 1000 taken names plus the saved one; the source has moved, so it is not counted.
    EXPECT_EQ(entries().size(), 1001);
}

TEST_F(MoveInstaller, OtherFailuresAreFileSystemErrors) {
    const QString missing = dir_.filePath(QStringLiteral(".not-there"));
    try {
        // A missing source ends as a "move" FileSystemError whose reason is the system's text and
        // whose description names the intended target, not the source.
        moveInstallerIntoPlace(missing, dir_.path(), QStringLiteral("Setup.pkg"));
        ADD_FAILURE() << "moved a file that does not exist";
    } catch (const FileSystemError& error) {
        EXPECT_STREQ(error.caseName(), "move");
        EXPECT_EQ(error.reason(), u"No such file or directory");
        EXPECT_EQ(error.description(),
                  QStringLiteral("The file could not be saved as %1: No such file or directory")
                      .arg(dir_.filePath(QStringLiteral("Setup.pkg"))));
    }
}

TEST(CreateDownloadsFolder, CreatesMissingParentsOrReportsWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString nested = dir.filePath(QStringLiteral("home/me/Downloads"));
    createDownloadsFolder(nested);
    EXPECT_TRUE(QFileInfo(nested).isDir());
    // A second call on an existing folder must not throw.
    createDownloadsFolder(nested);  // already there: fine

    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        // A regular file in the path gives a "create" error with the system's "Not a directory"
        // reason.
        createDownloadsFolder(dir.filePath(QStringLiteral("file/Downloads")));
        ADD_FAILURE() << "created a folder inside a file";
    } catch (const FileSystemError& error) {
        EXPECT_STREQ(error.caseName(), "create");
        EXPECT_EQ(error.reason(), u"Not a directory");
        EXPECT_EQ(error.description(),
                  QStringLiteral("The folder %1 could not be created: Not a directory")
                      .arg(dir.filePath(QStringLiteral("file/Downloads"))));
    }
}

}  // namespace
