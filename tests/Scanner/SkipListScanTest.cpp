#include "ScanFixture.h"
#include "ScanResultListener.h"
#include "TestSupport.h"

#include "Categories/Settings.h"
#include "Platform/UserDefaults.h"
#include "Results/DuplicatesContainer.h"
#include "Scanner/FoldersScanner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

using namespace ScanFixture;

// Real scans against the skip lists: what they exclude by its path is never walked, so none
// of it is counted as checked; a chosen folder lying in such a place is reported as skipped;
// and with the default lists the disks the desktop mounts for the user below /run are
// compared while the rest of /run, the system's runtime state, is not.

namespace {

const char* const kTreeVariable = "SORVANTA_SKIP_LIST_TREE";

using Groups = std::vector<std::vector<QByteArray>>;

struct Scan {
    std::shared_ptr<ScanResultListener> listener = std::make_shared<ScanResultListener>();
    std::shared_ptr<FoldersScanner> scanner;
    Groups groups;
};

// Scans `folders` with hidden files, every size compared, and waits for the result.
std::unique_ptr<Scan> scan(const QList<QByteArray>& folders) {
    auto result = std::make_unique<Scan>();
    result->scanner = FoldersScanner::create(folders, result->listener);
    result->scanner->includeHiddenFiles(true);
    result->scanner->startScanAndUseMinimalFileSize(0);
    if (!TestSupport::waitFor([&] { return result->listener->told == 1; }, 30000))
        return nullptr;
    result->groups = groupPaths(*result->listener->container);
    return result;
}

void write(const QByteArray& path, int seed) {
    ASSERT_TRUE(TestSupport::writeFile(path, content(seed, 3000)));
}

// Puts the three skip lists back to their defaults (no stored value) when it goes.
struct DefaultSkipLists {
    DefaultSkipLists() { clear(); }
    ~DefaultSkipLists() { clear(); }
    static void clear() {
        for (const char* key : {Settings::Key::excludeFolders, Settings::Key::excludeFiles,
                                Settings::Key::excludeExtensions})
            UserDefaults::standardUserDefaults().removeObject(QString::fromLatin1(key));
    }
};

QByteArray loginName() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QByteArray(entry->pw_name) : QByteArray("user");
}

} // namespace

// A listed folder and a listed file inside a chosen folder are not read: their copies form
// no group and none of their files counts as checked. A chosen folder that lies in a listed
// folder is not walked at all, and the scan names it; the others are scanned as ever.
TEST(SkipListScanTest, WhatTheListsExcludeIsNeitherComparedNorCountedAndAChosenOneIsNamed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path());
    write(base + "/home/a.dat", 1);
    write(base + "/home/b/a-copy.dat", 1);
    write(base + "/home/cache/c.dat", 2);
    write(base + "/home/cache/deep/c-copy.dat", 2);
    write(base + "/home/photo.db", 3);
    write(base + "/home/b/photo-copy.db", 3);
    write(base + "/backup/x.dat", 4);
    write(base + "/backup/x-copy.dat", 4);
    DefaultSkipLists lists;
    Settings::setExcludeFolders(
        {QFile::decodeName(base + "/home/cache"), QFile::decodeName(base + "/backup/")});
    Settings::setExcludeFiles({QFile::decodeName(base + "/home/photo.db")});

    const auto result = scan({base + "/home", base + "/backup"});
    ASSERT_TRUE(result);
    EXPECT_EQ(groupsText(result->groups, base),
              groupsText({{base + "/home/a.dat", base + "/home/b/a-copy.dat"}}, base));
    // a.dat, a-copy.dat and photo-copy.db; not the cache's two, not photo.db, not backup's.
    EXPECT_EQ(result->scanner->getCountOfScannedFiles(), 3u);
    EXPECT_EQ(result->scanner->getSkippedFolders(), std::vector<QByteArray>{base + "/backup"});
    EXPECT_EQ(result->listener->container->getSkippedFolders(),
              std::vector<QByteArray>{base + "/backup"});
    // Leaving them out is no failure to read.
    EXPECT_EQ(result->scanner->getUnreadableItems().count(), 0u);

    // Without the lists every copy is found.
    Settings::setExcludeFolders({});
    Settings::setExcludeFiles({});
    const auto all = scan({base + "/home", base + "/backup"});
    ASSERT_TRUE(all);
    EXPECT_EQ(all->groups.size(), 4u);
    EXPECT_EQ(all->scanner->getCountOfScannedFiles(), 8u);
    EXPECT_TRUE(all->scanner->getSkippedFolders().empty());
}

// With the default lists, in a mount namespace of the test's own whose /run is a tmpfs
// holding a removable disk as udisks mounts it (/run/media/<user>/<label>, a tmpfs of its
// own), a GVFS folder of a user's runtime folder (another mount) and runtime state.
TEST(SkipListScanTest, TheDefaultListsCompareTheDesktopsDisksBelowRunAndNothingElseThere) {
    const TestSupport::ChildTest child =
        TestSupport::runTestWithMounts("SkipListScanTest.DISABLED_DesktopMountsInAPrivateNamespace",
                                       {{kTreeVariable, "/run"}}, {{"tmpfs", "/run", {}}});
    if (!child.ran)
        GTEST_SKIP() << child.whyNot.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
}

// The child of the test above.
TEST(SkipListScanTest, DISABLED_DesktopMountsInAPrivateNamespace) {
    ASSERT_EQ(qgetenv(kTreeVariable), QByteArray("/run"));
    const QByteArray stick = "/run/media/" + loginName() + "/STICK";
    const QByteArray userRuntime = "/run/user/" + QByteArray::number(::geteuid());
    for (const QByteArray& mountPoint : {stick, userRuntime}) {
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(mountPoint)));
        ASSERT_EQ(::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, nullptr), 0);
    }
    const QByteArray share = userRuntime + "/gvfs/smb-share:server=nas,share=photos";
    write(stick + "/DCIM/a.jpg", 10);
    write(stick + "/backup/a.jpg", 10);
    write(share + "/b.jpg", 11);
    write(share + "/old/b.jpg", 11);
    // The runtime state: copies in a service's folder, in the user's runtime folder beside
    // GVFS's and directly in /run.
    write("/run/systemd/state/s.dat", 12);
    write("/run/lock/s.dat", 12);
    write(userRuntime + "/app/t.dat", 13);
    write(userRuntime + "/app/t-copy.dat", 13);
    write("/run/u.pid", 14);
    write("/run/u-copy.pid", 14);
    DefaultSkipLists lists;

    // In the order of their paths: /run/media before /run/user.
    const Groups userDisks = {{stick + "/DCIM/a.jpg", stick + "/backup/a.jpg"},
                              {share + "/b.jpg", share + "/old/b.jpg"}};
    // The disk chosen itself, and /run: the walk passes through the runtime state (and the
    // user's runtime folder, mounted there) to the disks only.
    for (const QByteArray& chosen : {stick, QByteArray("/run")}) {
        SCOPED_TRACE(chosen.toStdString());
        const auto result = scan({chosen});
        ASSERT_TRUE(result);
        if (chosen == stick) {
            EXPECT_EQ(groupsText(result->groups, "/run"), groupsText({userDisks[0]}, "/run"));
            EXPECT_EQ(result->scanner->getCountOfScannedFiles(), 2u);
        } else {
            EXPECT_EQ(groupsText(result->groups, "/run"), groupsText(userDisks, "/run"));
            EXPECT_EQ(result->scanner->getCountOfScannedFiles(), 4u);
        }
        EXPECT_TRUE(result->scanner->getSkippedFolders().empty());
    }

    // A list stored from an earlier default holds the same entries and means the same.
    const QString home = QDir::homePath();
    Settings::setExcludeFolders(
        {"/proc", "/sys", "/dev", "/run", "/usr", home + "/.cache", home + "/.local/share/Trash"});
    const auto stored = scan({"/run"});
    ASSERT_TRUE(stored);
    EXPECT_EQ(groupsText(stored->groups, "/run"), groupsText(userDisks, "/run"));

    // A chosen folder of the runtime state is skipped and said, next to a disk compared.
    const auto mixed = scan({"/run/systemd", stick});
    ASSERT_TRUE(mixed);
    EXPECT_EQ(groupsText(mixed->groups, "/run"), groupsText({userDisks[0]}, "/run"));
    EXPECT_EQ(mixed->scanner->getSkippedFolders(), std::vector<QByteArray>{"/run/systemd"});
    EXPECT_EQ(mixed->scanner->getCountOfScannedFiles(), 2u);

    // A list that names the disks' place keeps them out, the disk chosen itself included.
    Settings::setExcludeFolders({"/run", "/run/media"});
    const auto listed = scan({stick});
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->groups.empty());
    EXPECT_EQ(listed->scanner->getSkippedFolders(), std::vector<QByteArray>{stick});
    EXPECT_EQ(listed->scanner->getCountOfScannedFiles(), 0u);
}
