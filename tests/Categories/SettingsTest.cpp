/*
 * Tests the Settings accessors over the UserDefaults store. They check the defaults for absent
 * keys, values surviving a trip through the INI file, fallbacks for wrong types and out-of-range
 * block sizes, the exact key spelling on disk, and concurrent reads and writes. The fixture
 * removes every key in kAllKeys before and after each test. The helpers rewrite the backing file
 * and call synchronize, so the store rereads it as after a relaunch or a hand edit.
 */
#include "Categories/Settings.h"
#include "Platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

namespace K = Settings::Key;

// The fixture clears these keys, and the empty-file test checks that each one is absent. A setting
// missing from this table can carry a stored value from one test into the next.
const char* const kAllKeys[] = {
    K::sortType,
    K::sortDirection,
    K::cleanedFileSize,
    K::cleanedFileCount,
    K::defineMinimalDuplicatesFileSizeAutomatically,
    K::minDuplicatesFileSize,
    K::hashBlockSize,
    K::showShortFilePath,
    K::scanInHiddenFolders,
    K::forceFullHashCalculation,
    K::showUserDirectoryAtFirstTime,
    K::excludeFolders,
    K::excludeFiles,
    K::excludeExtensions,
    K::autoAlwaysSelectFolders,
    K::autoNeverSelectFolders,
    K::moveCleanedDuplicatesToTheTrashCan,
    K::allowRemovingAllDuplicateCopies,
    K::removeEmptyFolders,
    K::showRemoveLastInCategoriesMessage,
    K::showRemoveLastInHeapsMessage,
    K::showNewScanMessage,
    K::showRemovePermanentlyItemsOnRemoteDisksMessage,
    K::showRemovePermanentlyMessage,
    K::showRestartScanMessage,
    K::lastTenFolders,
    K::showOverlayOverviewScreen,
    K::showOverlayCategoryScreen,
    K::showOverlaySimilarsScreen,
    K::welcomeScreenAppearanceCount,
};

// Returns an empty array when the file cannot be opened, for example before the store has created
// it, so callers treat a missing file like an empty one.
QByteArray settingsFileText() {
    QFile file(UserDefaults::standardUserDefaults().fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Replaces the settings file as an editor or an earlier run would have left it, and makes
// the store read it again. The store notices a change by the file's size and time, and the
// time may not have moved, so the new text never has the old size.
void replaceSettingsFile(QByteArray text) {
    auto& defaults = UserDefaults::standardUserDefaults();
    QFile file(defaults.fileName());
    // Example: a 40-byte file replaced by 40 bytes of text gets a 41st byte, a blank line that
    // adds no key.
    if (file.exists() && file.size() == text.size())
        text += '\n';
    // The folder holding the file may not exist yet on a fresh home, so it is created before the
    // write.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
    file.close();
    // Comes after close so the bytes are on disk when the store rereads the file.
    defaults.synchronize();
}

// Makes the store read back what it wrote, as on the next launch.
void reloadFromDisk() {
    // The appended comment line makes the text longer than the current file, so the size differs
    // and the reread is forced.
    replaceSettingsFile(settingsFileText() + "\n; reloaded\n");
}

class SettingsTest : public ::testing::Test {
protected:
    // Clearing on both sides means neither test order nor a failed test leaves values for the next
    // test.
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        for (const char* key : kAllKeys)
            UserDefaults::standardUserDefaults().removeObject(QString::fromLatin1(key));
    }
    // Captured when the fixture is built. The expected home-based defaults below are built from
    // it.
    const QString home = QDir::homePath();
};

} // namespace

TEST_F(SettingsTest, EmptyFileAnswersEveryDefault) {
    // An empty file means every key is absent, so each accessor must answer its built-in default.
    replaceSettingsFile("");
    for (const char* key : kAllKeys)
        ASSERT_FALSE(UserDefaults::standardUserDefaults().contains(key)) << key;

    EXPECT_EQ(Settings::sortType(), Settings::SortTypeSize);
    EXPECT_EQ(Settings::sortDirection(), Settings::SortDirectionDescending);
    EXPECT_EQ(Settings::cleanedFileSize(), 0u);
    EXPECT_EQ(Settings::cleanedFileCount(), 0u);
    EXPECT_TRUE(Settings::defineMinimalDuplicatesFileSizeAutomatically());
    // The minimal-size slider's 1 MB mark.
    EXPECT_EQ(Settings::minDuplicatesFileSize(), 1000000u);
    // The same 8192 is returned for out-of-range stored block sizes in the range test below.
    EXPECT_EQ(Settings::hashBlockSize(), 8192u);
    EXPECT_FALSE(Settings::showShortFilePath());
    EXPECT_FALSE(Settings::scanInHiddenFolders());
    EXPECT_FALSE(Settings::forceFullHashCalculation());
    EXPECT_TRUE(Settings::showUserDirectoryAtFirstTime());
    EXPECT_EQ(Settings::excludeFolders(),
              (QStringList{"/proc", "/sys", "/dev", "/run", "/usr", home + "/.cache",
                           home + "/.local/share/Trash"}));
    EXPECT_EQ(Settings::excludeFiles(),
              (QStringList{home + "/Pictures/digikam4.db", home + "/Pictures/thumbnails-digikam.db",
                           home + "/.local/share/shotwell/data/photo.db"}));
    EXPECT_EQ(Settings::excludeExtensions(),
              (QStringList{".framework", ".build", ".plist", ".def", ".info", ".lib", ".dylib",
                           ".lproj", ".entitlements"}));
    EXPECT_EQ(Settings::autoAlwaysSelectFolders(), QStringList{home + "/Downloads"});
    // No macOS media library folders: Linux has no managed library folder to protect.
    EXPECT_TRUE(Settings::autoNeverSelectFolders().isEmpty());
    EXPECT_TRUE(Settings::moveCleanedDuplicatesToTheTrashCan());
    EXPECT_FALSE(Settings::allowRemovingAllDuplicateCopies());
    EXPECT_FALSE(Settings::removeEmptyFolders());
    EXPECT_TRUE(Settings::showRemoveLastInCategoriesMessage());
    EXPECT_TRUE(Settings::showRemoveLastInHeapsMessage());
    EXPECT_TRUE(Settings::showNewScanMessage());
    EXPECT_TRUE(Settings::showRemovePermanentlyItemsOnRemoteDisksMessage());
    EXPECT_TRUE(Settings::showRemovePermanentlyMessage());
    EXPECT_TRUE(Settings::showRestartScanMessage());
    EXPECT_TRUE(Settings::lastTenFolders().isEmpty());
    EXPECT_TRUE(Settings::showOverlayOverviewScreen());
    EXPECT_TRUE(Settings::showOverlayCategoryScreen());
    EXPECT_TRUE(Settings::showOverlaySimilarsScreen());
    EXPECT_EQ(Settings::welcomeScreenAppearanceCount(), 0u);

    // Reading writes nothing.
    EXPECT_TRUE(settingsFileText().trimmed().isEmpty()) << settingsFileText().constData();
}

TEST_F(SettingsTest, DefaultListsAreBuiltAnewAndFollowTheHomeFolder) {
    // Each call must return a fresh list, so appending to this copy leaves the next call at its 7
    // entries: five system folders plus two under home.
    QStringList first = Settings::createDefaultExcludeFoldersArray();
    first.append("/mnt");
    EXPECT_EQ(Settings::createDefaultExcludeFoldersArray().size(), 7);

    const QByteArray oldHome = qgetenv("HOME");
    // QDir::homePath follows HOME on Unix, so defaults built while it is changed must use the new
    // folder.
    qputenv("HOME", "/home/somebody");
    // The key is absent, so this returns the default list built at call time, and its last entry
    // is the Trash folder under the changed home.
    const QStringList folders = Settings::excludeFolders();
    const QStringList always = Settings::createDefaultAutoSelectFoldersArray();
    // HOME is restored before any expectation, so a failure cannot leave it changed for later
    // tests.
    qputenv("HOME", oldHome);
    EXPECT_EQ(folders.last(), "/home/somebody/.local/share/Trash");
    EXPECT_EQ(always, QStringList{"/home/somebody/Downloads"});
}

TEST_F(SettingsTest, StoredValuesSurviveAReloadAndOnlyAbsenceFallsBack) {
    Settings::setExcludeFolders({});
    Settings::setExcludeExtensions({".iso"});
    Settings::setLastTenFolders({"/data/b, with comma", "/data/a", "/data/b, with comma"});
    Settings::setShowUserDirectoryAtFirstTime(false);
    Settings::setDefineMinimalDuplicatesFileSizeAutomatically(false);
    Settings::setMinDuplicatesFileSize(0);
    // This is the largest 64-bit unsigned value. It must come back unchanged both from memory and
    // from the file.
    Settings::setCleanedFileSize(18446744073709551615ull);
    Settings::setCleanedFileCount(12);
    Settings::setSortType(Settings::SortTypePath);
    Settings::setSortDirection(Settings::SortDirectionAscending);
    Settings::setWelcomeScreenAppearanceCount(3);

    // Pass 0 reads what the store holds after the setters. reloadFromDisk ends each pass, so pass
    // 1 reads values parsed back from the file.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as written" : "read back from the file");
        EXPECT_TRUE(Settings::excludeFolders().isEmpty());
        EXPECT_EQ(Settings::excludeExtensions(), QStringList{".iso"});
        // Lists are kept exactly as handed over, doubles included.
        EXPECT_EQ(Settings::lastTenFolders(),
                  (QStringList{"/data/b, with comma", "/data/a", "/data/b, with comma"}));
        EXPECT_FALSE(Settings::showUserDirectoryAtFirstTime());
        EXPECT_FALSE(Settings::defineMinimalDuplicatesFileSizeAutomatically());
        EXPECT_EQ(Settings::minDuplicatesFileSize(), 0u);
        EXPECT_EQ(Settings::cleanedFileSize(), 18446744073709551615ull);
        EXPECT_EQ(Settings::cleanedFileCount(), 12u);
        EXPECT_EQ(Settings::sortType(), Settings::SortTypePath);
        EXPECT_EQ(Settings::sortDirection(), Settings::SortDirectionAscending);
        EXPECT_EQ(Settings::welcomeScreenAppearanceCount(), 3u);
        reloadFromDisk();
    }
    // The empty list is really in the file, as the INI format writes it, and read back it
    // is a present key without a valid value.
    EXPECT_FALSE(UserDefaults::standardUserDefaults().objectForKey(K::excludeFolders).isValid());
    EXPECT_TRUE(settingsFileText().contains("KEY_exclude_folders=@Invalid()"))
        << settingsFileText().constData();

    // Only removing the key brings the default list back.
    UserDefaults::standardUserDefaults().removeObject(K::excludeFolders);
    EXPECT_EQ(Settings::excludeFolders(), Settings::createDefaultExcludeFoldersArray());
}

TEST_F(SettingsTest, OverlayKeysAreStoredWithTheirOwnSpelling) {
    Settings::setShowOverlayOverviewScreen(false);
    Settings::setShowOverlayCategoryScreen(false);
    Settings::setShowOverlaySimilarsScreen(false);
    const QByteArray text = settingsFileText();
    // The on-disk keys are spelled Sceen. Existing files keep their values only while these
    // spellings stay.
    EXPECT_TRUE(text.contains("\nKEY_showOverlayOverviewSceen=false")) << text.constData();
    EXPECT_TRUE(text.contains("\nKEY_showOverlayCategorySceen=false")) << text.constData();
    EXPECT_TRUE(text.contains("\nKEY_showOverlaySimilarsSceen=false")) << text.constData();
    EXPECT_FALSE(text.contains("Screen"));
    EXPECT_FALSE(Settings::showOverlayOverviewScreen());
    EXPECT_FALSE(Settings::showOverlayCategoryScreen());
    EXPECT_FALSE(Settings::showOverlaySimilarsScreen());
}

// Accepted sizes run from 4096 to 67108864 inclusive. Anything below, above, negative or
// non-numeric reads as 8192.
TEST_F(SettingsTest, HashBlockSizeOutsideTheSaneRangeReadsAsTheDefault) {
    const struct {
        const char* stored;
        std::uint64_t expected;
    } cases[] = {
        {"0", 8192},      {"4095", 8192},         {"4096", 4096},
        {"65536", 65536}, {"67108864", 67108864}, {"67108865", 8192},
        {"-1", 8192},     {"lots", 8192},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Writes the key in the raw form the store uses on disk for this setting, which differs
        // from the KEY_ prefix of the others.
        replaceSettingsFile(QByteArray("[General]\ns%3AhashBlockSize=") + c.stored + "\n");
        // Confirms the key is present, so each expectation exercises the range check and not the
        // absent-key default.
        ASSERT_TRUE(UserDefaults::standardUserDefaults().contains(K::hashBlockSize));
        EXPECT_EQ(Settings::hashBlockSize(), c.expected);
    }
    // The setter stores 0 as given, but the getter still answers the default.
    Settings::setHashBlockSize(0);
    EXPECT_EQ(Settings::hashBlockSize(), 8192u);
}

TEST_F(SettingsTest, EditedValuesOfTheWrongTypeReadAsDefaults) {
    // Each entry has a text the store cannot read as its type, except "0" and "1", which read as
    // false and true. A single unseparated path reads as a one-element list.
    replaceSettingsFile("[General]\n"
                        "KEY_sortDirection=down\n"
                        "KEY_cleanedFileSize=a lot\n"
                        "KEY_showNewScanMessage=0\n"
                        "KEY_removeEmptyFolders=1\n"
                        "KEY_moveCleanedDuplicatesToTheTrashCan=maybe\n"
                        "KEY_exclude_files=/only/one\n");
    // "down" is not a direction value, so the descending default applies.
    EXPECT_EQ(Settings::sortDirection(), Settings::SortDirectionDescending);
    EXPECT_EQ(Settings::cleanedFileSize(), 0u);
    EXPECT_FALSE(Settings::showNewScanMessage());
    EXPECT_TRUE(Settings::removeEmptyFolders());
    // "maybe" is not a boolean, so the default true wins, not false.
    EXPECT_TRUE(Settings::moveCleanedDuplicatesToTheTrashCan());
    EXPECT_EQ(Settings::excludeFiles(), QStringList{"/only/one"});
}

TEST_F(SettingsTest, ReadsAndWritesFromManyThreadsAtOnce) {
    const QStringList listA{"/a"};
    const QStringList listB{"/b", "/c"};
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        // Each read must see one of the two written values, or the default before the first write
        // lands. A torn or mixed value counts as bad.
        readers.emplace_back([&] {
            while (!stop) {
                const std::uint64_t size = Settings::hashBlockSize();
                const QStringList list = Settings::excludeFolders();
                if ((size != 8192 && size != 16384) ||
                    (list != listA && list != listB &&
                     list != Settings::createDefaultExcludeFoldersArray()))
                    ++bad;
                ++reads;
            }
        });
    }
    // The writer alternates 100 times between two sizes and two lists while the four readers run.
    for (int i = 0; i < 100; ++i) {
        Settings::setHashBlockSize(i % 2 ? 16384 : 8192);
        Settings::setExcludeFolders(i % 2 ? listA : listB);
    }
    // The readers are stopped only after at least 100 reads, so they overlap the writes or at
    // least read their results.
    while (reads < 100)
        std::this_thread::yield();
    stop = true;
    for (auto& thread : readers)
        thread.join();
    EXPECT_EQ(bad, 0);
    // The last iteration, i = 99, is odd, so 16384 and listA are the final values.
    EXPECT_EQ(Settings::hashBlockSize(), 16384u);
    EXPECT_EQ(Settings::excludeFolders(), listA);
}
