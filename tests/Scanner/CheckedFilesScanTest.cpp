// Real scans, with the settings a user starts with, of trees holding files the walk meets but
// the scan does not compare: only the files compared count as checked, while the walk's own
// count (its progress on the scan screen) still counts every file met.
#include "ScanFixture.h"
#include "ScanResultListener.h"
#include "TestSupport.h"

#include "Categories/Settings.h"
#include "Platform/UserDefaults.h"
#include "Results/DuplicatesContainer.h"
#include "Scanner/FoldersScanner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace ScanFixture;

namespace {

// The skip lists and the hidden-files setting as a new user has them, and back so when the
// test ends.
struct DefaultScanSettings {
    DefaultScanSettings() { clear(); }
    ~DefaultScanSettings() { clear(); }
    static void clear() {
        for (const char* key :
             {Settings::Key::excludeFolders, Settings::Key::excludeFiles,
              Settings::Key::excludeExtensions, Settings::Key::scanInHiddenFolders})
            UserDefaults::standardUserDefaults().removeObject(QString::fromLatin1(key));
    }
};

struct Case {
    const char* what;
    // The file added to the plain ones, and its size.
    const char* file;
    int size;
    bool scanHidden;
    // A fixed minimal size, or none: the automatic choice.
    std::optional<uint64_t> minimalSize;
    bool counted;
};

} // namespace

TEST(CheckedFilesScanTest, OnlyTheFilesTheScanComparedCountAsChecked) {
    const Case cases[] = {
        {"an extension the skip list excludes", "Settings.plist", 3000, false, 1000, false},
        {"a file in a hidden folder, hidden files not scanned", ".thumbnails/t.png", 3000, false,
         1000, false},
        {"a file below the minimal size", "note.txt", 999, false, 1000, false},
        // Controls: the same files where the scan compares them.
        {"a file in a hidden folder, hidden files scanned", ".thumbnails/t.png", 3000, true, 1000,
         true},
        {"a hidden file in a visible folder", ".notes.txt", 3000, false, 1000, true},
        {"a file of exactly the minimal size", "note.txt", 1000, false, 1000, true},
        {"a small file with the automatic minimal size", "note.txt", 999, false, std::nullopt,
         true},
    };
    DefaultScanSettings settings;
    int seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QByteArray tree = QFile::encodeName(dir.path());
        // Plain unique files: two of one size (told apart by their digests) and one alone in
        // its size.
        ASSERT_TRUE(TestSupport::writeFile(tree + "/a.txt", content(seed++, 3000)));
        ASSERT_TRUE(TestSupport::writeFile(tree + "/docs/b.txt", content(seed++, 3000)));
        ASSERT_TRUE(TestSupport::writeFile(tree + "/docs/c.dat", content(seed++, 5000)));
        ASSERT_TRUE(TestSupport::writeFile(tree + "/" + c.file, content(seed++, c.size)));
        Settings::setScanInHiddenFolders(c.scanHidden);

        // As the main window starts a scan.
        auto listener = std::make_shared<ScanResultListener>();
        auto scanner = FoldersScanner::create({tree}, listener);
        scanner->includeHiddenFiles(Settings::scanInHiddenFolders());
        scanner->enableSearchDuplicatesFoldersAndSimilars(true);
        if (c.minimalSize)
            scanner->startScanAndUseMinimalFileSize(*c.minimalSize);
        else
            scanner->startScanAndUseAutoDefineMinimalFileSize();
        ASSERT_TRUE(TestSupport::waitFor([&] { return listener->told == 1; }, 30000));

        EXPECT_TRUE(groupPaths(*listener->container, true).empty());
        EXPECT_EQ(scanner->getCountOfCheckedFiles(), c.counted ? 4u : 3u);
        EXPECT_EQ(scanner->getCountOfScannedFiles(), 4u);
    }
}
