/*
 * Checks how ExcludeChecker turns its extension, file and folder lists into verdicts on paths,
 * names and tree items. The constructor takes a flag, then extension entries, file entries and
 * folder entries; the default constructor reads the same lists from Settings when it is created.
 * The `verdict` helper asks for the verdict by path and, where no path rule reaches into the
 * path's folder, checks that the name alone gives the same answer. The runtime-state cases also
 * check `holdsPlacesNotExcluded`, which is true for the folders a walk must pass through to reach
 * mounts that stay compared.
 */
#include "Walker/ExcludeChecker.h"

#include "Categories/Settings.h"
#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "FileTree/VolumeSystemItem.h"
#include "Platform/UserDefaults.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using Exclusion = ExcludeChecker::Exclusion;

// The verdict for a path whose item name is its last component. Where no path rule reaches
// inside the path's folder, the name alone must give the same verdict.
Exclusion verdict(const ExcludeChecker& checker, const QByteArray& path) {
    // For "/usr/" the last slash is the final character, so the name is empty; for a bare name
    // with no slash, the whole path is the name.
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = slash < 0 ? path : path.mid(slash + 1);
    const Exclusion byPath = checker.exclusionForPath(path, name);
    // The folder keeps its trailing slash, e.g. "/usr/bin/ls" gives "/usr/bin/", the form
    // hasPathRulesInside is asked about below. A top-level path such as "/usr" gives "/" here.
    if (slash >= 0 && !checker.hasPathRulesInside(path.left(slash + 1))) {
        EXPECT_EQ(checker.exclusionForName(name), byPath) << path.toStdString();
    }
    return byPath;
}

// One expected verdict for one path, so a table of cases can be checked in a single call.
struct PathCase {
    QByteArray path;
    Exclusion expected;
};

// Each failure is reported with its path, so one wrong case does not hide the others.
void expectVerdicts(const ExcludeChecker& checker, const std::vector<PathCase>& cases) {
    for (const PathCase& c : cases) {
        EXPECT_EQ(verdict(checker, c.path), c.expected) << c.path.toStdString();
    }
}

TEST(ExcludeCheckerTest, FolderEntriesExcludeThemselvesAndWhatLiesBelowOnly) {
    // "/usr" matches only at a component boundary and only with the same case: "/usrlocal",
    // "/usr.d" and "/USR" stay in.
    const ExcludeChecker checker(false, {}, {}, {"/usr", "/home/u/Library", "/data/keep/"});
    expectVerdicts(checker, {
                                {"/usr", Exclusion::Path},
                                {"/usr/", Exclusion::Path},
                                {"/usr/bin/ls", Exclusion::Path},
                                {"/usrlocal", Exclusion::None},
                                {"/usr.d/file", Exclusion::None},
                                {"/USR/bin", Exclusion::None},
                                {"/home/u/Library", Exclusion::Path},
                                {"/home/u/Library/x/y.txt", Exclusion::Path},
                                {"/home/u/Libraryx", Exclusion::None},
                                {"/home/u/library", Exclusion::None},
                                // Listed with a trailing "/": the folder itself is excluded
                                // as well as its content.
                                {"/data/keep", Exclusion::Path},
                                {"/data/keep/a", Exclusion::Path},
                                {"/data/keeper", Exclusion::None},
                                {"/home/u/notes.txt", Exclusion::None},
                            });
}

TEST(ExcludeCheckerTest, PathRulesReachInsideTheFoldersTheyHoldOrLieIn) {
    // The constructor's arguments in order: the flag, the extension entries, the file entries and
    // the folder entries.
    const ExcludeChecker checker(false, {".tmp"}, {"/home/u/notes.txt"},
                                 {"/usr", "/home/u/Music/old/"});
    // A folder is reached when it is listed or lies inside a listed folder, or when a listed path
    // lies below it. "/home/u/Music/" is reached through "/home/u/Music/old/", but its sibling
    // "new" and the look-alike "/home/u/Mus/" are not.
    const std::pair<QByteArray, bool> cases[] = {
        {"/usr/", true},               // a listed folder
        {"/usr/share/doc/", true},     // inside one
        {"/", true},                   // holding listed paths
        {"/home/u/", true},            // a listed file directly inside
        {"/home/u/Music/", true},      // a listed folder directly inside
        {"/home/u/Music/new/", false}, // beside a listed folder
        {"/home/u/Mus/", false},       // a name that only starts alike
        {"/home/u/Pictures/", false},
        {"/usr2/", false},
    };
    for (const auto& [folder, reached] : cases)
        EXPECT_EQ(checker.hasPathRulesInside(folder), reached) << folder.toStdString();
    // ".tmp" matches "TMP": extension entries ignore case, and they are asked about by name alone.
    EXPECT_EQ(checker.exclusionForName("a.TMP"), Exclusion::Extension);
    EXPECT_EQ(checker.exclusionForName("a.txt"), Exclusion::None);
}

// "/run" is the system's runtime state: everything below it but the places where the
// desktop mounts the user's disks (udisks' /run/media, GVFS's /run/user/<uid>/gvfs), which a
// walk reaches through the folders on their way. Any other entry means what it says.
TEST(ExcludeCheckerTest, TheRuntimeStateLeavesTheDesktopsMountsOfTheUsersDisksToBeCompared) {
    // "/run/media/bob/Secret/" lies inside a place that "/run" leaves open, and it is listed on
    // its own, so that folder and everything in it stay excluded.
    const ExcludeChecker runtime(false, {}, {}, {"/proc", "/run", "/run/media/bob/Secret/"});
    // "/run/mediax" and "/run/user/1000/gvfsx" miss the open places only by their last characters
    // and are excluded. "/run/user/alice/gvfs" stays excluded because only the numeric user folder
    // "1000" in these cases leads to an open gvfs place.
    expectVerdicts(runtime, {
                                {"/run", Exclusion::Path},
                                {"/run/", Exclusion::Path},
                                {"/run/utmp", Exclusion::Path},
                                {"/run/systemd/journal/socket", Exclusion::Path},
                                {"/run/mediax/a.jpg", Exclusion::Path},
                                {"/run/media", Exclusion::None},
                                {"/run/media/alice", Exclusion::None},
                                {"/run/media/alice/STICK", Exclusion::None},
                                {"/run/media/alice/STICK/DCIM/a.jpg", Exclusion::None},
                                // A place inside one that is listed itself stays out.
                                {"/run/media/bob/Secret", Exclusion::Path},
                                {"/run/media/bob/Secret/a.jpg", Exclusion::Path},
                                {"/run/media/bob/Public/a.jpg", Exclusion::None},
                                {"/run/user", Exclusion::Path},
                                {"/run/user/1000", Exclusion::Path},
                                {"/run/user/1000/bus", Exclusion::Path},
                                {"/run/user/1000/doc/a.jpg", Exclusion::Path},
                                {"/run/user/1000/gvfsx/a.jpg", Exclusion::Path},
                                {"/run/user/alice/gvfs/a.jpg", Exclusion::Path},
                                {"/run/user/1000/gvfs", Exclusion::None},
                                {"/run/user/1000/gvfs/mtp:host=Phone/DCIM/a.jpg", Exclusion::None},
                                {"/proc/1/status", Exclusion::Path},
                                {"/home/u/a.jpg", Exclusion::None},
                            });
    // These are the folders on the way down to an open place. "/run/systemd/", the user's "doc"
    // folder and "/" lead to none. "/" is false even though "/run" lies below it.
    const std::pair<QByteArray, bool> through[] = {
        {"/run/", true},
        {"/run/user/", true},
        {"/run/user/1000/", true},
        {"/run/systemd/", false},
        {"/run/user/1000/doc/", false},
        {"/run/user/x/", false},
        {"/proc/", false},
        {"/", false},
    };
    for (const auto& [folder, holds] : through)
        EXPECT_EQ(runtime.holdsPlacesNotExcluded(folder), holds) << folder.toStdString();

    // Without "/run" in the list nothing is walked through; listed as "/run/", it is the
    // same entry. A list naming the places themselves, or a folder above "/run", excludes
    // them like any other folder.
    EXPECT_FALSE(ExcludeChecker(false, {}, {}, {"/proc"}).holdsPlacesNotExcluded("/run/"));
    // "/run/" with a trailing slash is read as the same "/run" entry, open places included.
    expectVerdicts(ExcludeChecker(false, {}, {}, {"/run/"}),
                   {{"/run/lock/x", Exclusion::Path}, {"/run/media/a/S/x", Exclusion::None}});
    // Naming "/run/media" itself excludes it like any other folder. The open place exists only
    // under the "/run" entry.
    expectVerdicts(ExcludeChecker(false, {}, {}, {"/run/media"}),
                   {{"/run/media/alice/STICK/a.jpg", Exclusion::Path}});
    expectVerdicts(ExcludeChecker(false, {}, {}, {"/run/user/1000/gvfs"}),
                   {{"/run/user/1000/gvfs/a.jpg", Exclusion::Path}});
    // A "/" entry sits above "/run", so the open places under "/run" are excluded with everything
    // else.
    expectVerdicts(ExcludeChecker(false, {}, {}, {"/"}),
                   {{"/run/media/alice/STICK/a.jpg", Exclusion::Path}});
}

TEST(ExcludeCheckerTest, FileEntriesMatchTheExactPathOnly) {
    // File entries name one exact path. Even an entry that names a folder does not reach that
    // folder's content, and a longer name ("a.bin2") does not match.
    const ExcludeChecker checker(false, {}, {"/home/u/Pictures/Photo Booth Library", "/tmp/a.bin"},
                                 {});
    expectVerdicts(checker, {
                                {"/home/u/Pictures/Photo Booth Library", Exclusion::Path},
                                {"/home/u/Pictures/Photo Booth Library/a.jpg", Exclusion::None},
                                {"/home/u/Pictures/Photo Booth", Exclusion::None},
                                {"/tmp/a.bin", Exclusion::Path},
                                {"/tmp/a.bin2", Exclusion::None},
                            });
}

TEST(ExcludeCheckerTest, RootFolderAndEmptyEntries) {
    // An empty folder entry names nothing (it must not turn into the prefix "/").
    const ExcludeChecker empty(false, {""}, {""}, {""});
    // Empty entries in all three lists match neither an ordinary path nor "/".
    expectVerdicts(empty, {{"/home/u/a.txt", Exclusion::None}, {"/", Exclusion::None}});
    // "/" itself excludes everything.
    const ExcludeChecker root(false, {}, {}, {"/"});
    // "/" as a folder entry matches itself and every path below it.
    expectVerdicts(root, {{"/", Exclusion::Path}, {"/home/u/a.txt", Exclusion::Path}});
}

TEST(ExcludeCheckerTest, ExtensionEntriesLoseTheirFirstCharacterAndIgnoreCase) {
    // The entry is 71 characters: a dot and 70 "Q"s. It should match an extension of exactly 70
    // "q"s but not one of 69.
    const QString longEntry = "." + QString(70, u'Q');
    // The Kelvin sign lower-cases to an ASCII "k".
    const ExcludeChecker checker(false,
                                 {".framework", ".PLIST", "abc", ".", "x", "", ".Ünï",
                                  QString::fromUtf8(".\u212A"), longEntry},
                                 {}, {});
    // The verdicts show how entries are read: the first character of each entry is dropped;
    // one-character entries give no rule; case is ignored beyond ASCII too ("Ünï" matches "ÜNÏ",
    // the Kelvin sign matches "K" and "k"). Only the final component's last extension counts.
    expectVerdicts(checker, {
                                // Applies to folders as well as files.
                                {"/opt/Qt.framework", Exclusion::Extension},
                                {"/opt/Qt.FrameWork", Exclusion::Extension},
                                {"/home/u/Info.plist", Exclusion::Extension},
                                {"/home/u/Info.PList", Exclusion::Extension},
                                // "abc" without a dot excludes "bc", not "abc".
                                {"/home/u/a.bc", Exclusion::Extension},
                                {"/home/u/a.abc", Exclusion::None},
                                // One-character entries are ignored: no "" or "x" rule.
                                {"/home/u/a.x", Exclusion::None},
                                {"/home/u/a.", Exclusion::None},
                                {"/home/u/noext", Exclusion::None},
                                // Only the last extension counts; a leading dot is no
                                // extension.
                                {"/home/u/a.plist.bak", Exclusion::None},
                                {"/home/u/.plist", Exclusion::None},
                                // The extension comes from the name, not the folders.
                                {"/opt/Qt.framework/Headers", Exclusion::None},
                                {"/home/u/song.ÜNÏ", Exclusion::Extension},
                                {"/home/u/a.K", Exclusion::Extension},
                                {"/home/u/a.k", Exclusion::Extension},
                                {"/home/u/a." + QByteArray(70, 'q'), Exclusion::Extension},
                                {"/home/u/a." + QByteArray(69, 'q'), Exclusion::None},
                            });
}

TEST(ExcludeCheckerTest, PathsAreComparedAsBytes) {
    // The folder entry is given as a QString but compared with paths as encoded bytes.
    const QString umlaut = QString::fromUtf8("/home/u/Müsik");
    const ExcludeChecker checker(false, {}, {}, {umlaut});
    // QFile::encodeName gives the byte form the checker is expected to compare with.
    const QByteArray encoded = QFile::encodeName(umlaut);
    // A name that is not valid UTF-8 below an excluded folder is excluded by its bytes.
    expectVerdicts(checker, {
                                {encoded, Exclusion::Path},
                                {encoded + "/\xff\xfe.mp3", Exclusion::Path},
                                {"/home/u/M\xfcsik/a.mp3", Exclusion::None},
                                {"/home/u/\xff\xfe.mp3", Exclusion::None},
                            });
}

// The fixture builds an in-memory scan tree rooted at "/" to exercise the item-based checks.
class ExcludeCheckerItemTest : public ::testing::Test {
protected:
    std::shared_ptr<ScanTree> tree = ScanTree::create();
    // Default member initializers run in declaration order, so `tree` exists before the root
    // volume is built in it.
    VolumeSystemItem* root = VolumeSystemItem::initWithPath(*tree, "/", 0, 0);

    // Each call adds one folder node under `parent`; nesting the calls builds a path such as
    // "/home/u".
    FolderSystemItem* folder(FolderSystemItem* parent, QByteArrayView name) {
        return FolderSystemItem::initWithPathSize(*tree, name, parent, 0, false, 0, false, 0);
    }
    // Each call adds a file node under `parent`. No file is written to disk; only the node's path
    // matters to the checker.
    FileSystemItem* file(FolderSystemItem* parent, QByteArrayView name) {
        return FileSystemItem::initWithPathSize(*tree, name, parent, 4096, 0, false, 10);
    }
};

TEST_F(ExcludeCheckerItemTest, PathExclusionMarksTheItemCheckedExtensionExclusionDoesNot) {
    // Two kinds of exclusion, one path-based and one extension-based, so their side effects on the
    // items can be compared.
    const ExcludeChecker checker(false, {".framework", ".build"}, {"/home/u/skip.txt"},
                                 {"/home/u/Library"});
    // The inner call makes "/home" and the outer one makes "/home/u" inside it.
    FolderSystemItem* home = folder(folder(root, "home"), "u");
    FolderSystemItem* library = folder(home, "Library");
    FileSystemItem* inLibrary = file(folder(library, "Caches"), "c.db");
    FileSystemItem* skipped = file(home, "skip.txt");
    FolderSystemItem* framework = folder(home, "Qt.framework");
    FileSystemItem* build = file(home, "out.BUILD");
    FileSystemItem* kept = file(home, "keep.txt");
    FolderSystemItem* libraryLike = folder(home, "Library2");

    // An absent item counts as excluded.
    EXPECT_TRUE(checker.isFileItemExcluded(nullptr));
    // A path exclusion, whether of a listed folder, something below it or a listed file, also
    // marks the item as checked for duplicates.
    for (FileSystemItem* item : {static_cast<FileSystemItem*>(library), inLibrary, skipped}) {
        EXPECT_TRUE(checker.isFileItemExcluded(item)) << item->path().toStdString();
        EXPECT_TRUE(item->isCheckedForDuplicates()) << item->path().toStdString();
    }
    // An extension exclusion excludes the item but leaves it unmarked.
    for (FileSystemItem* item : {static_cast<FileSystemItem*>(framework), build}) {
        EXPECT_TRUE(checker.isFileItemExcluded(item)) << item->path().toStdString();
        EXPECT_FALSE(item->isCheckedForDuplicates()) << item->path().toStdString();
    }
    // "Library2" only starts like the listed "Library", so it is kept.
    for (FileSystemItem* item : {kept, static_cast<FileSystemItem*>(libraryLike)}) {
        EXPECT_FALSE(checker.isFileItemExcluded(item)) << item->path().toStdString();
        EXPECT_FALSE(item->isCheckedForDuplicates());
    }
    // The root volume "/" is not excluded by these lists.
    EXPECT_FALSE(checker.isFileItemExcluded(root));
}

TEST_F(ExcludeCheckerItemTest, DefaultSettingsAreSnapshotAtCreation) {
    // Removing the three keys below makes the checker read the default lists rather than values
    // left over from another test.
    Settings::setScanInHiddenFolders(false);
    for (const char* key : {Settings::Key::excludeFolders, Settings::Key::excludeFiles,
                            Settings::Key::excludeExtensions}) {
        UserDefaults::standardUserDefaults().removeObject(QString::fromLatin1(key));
    }
    // The default constructor takes its lists and the hidden-folders flag from Settings at this
    // moment.
    const ExcludeChecker checker;
    EXPECT_FALSE(checker.isScanInHiddenFolders());

    // Among the defaults, "/proc" is excluded by path, while the look-alike "procfs" is not.
    FileSystemItem* proc = folder(root, "proc");
    FileSystemItem* procfs = folder(root, "procfs");
    // The home path goes through the same encoding as the paths the checker compares, so the cases
    // below are built in the checker's byte form.
    const QByteArray home = QFile::encodeName(QDir::homePath());
    EXPECT_TRUE(checker.isFileItemExcluded(proc));
    EXPECT_TRUE(proc->isCheckedForDuplicates());
    EXPECT_FALSE(checker.isFileItemExcluded(procfs));
    // The default lists cover system folders, caches, the trash and a database file under the home
    // folder, the ".plist" and ".framework" extensions, and "/run" with its open mounts.
    expectVerdicts(checker, {
                                {"/usr/share/doc/a.txt", Exclusion::Path},
                                {"/sys", Exclusion::Path},
                                {home + "/.cache/thumbnails/x.png", Exclusion::Path},
                                {home + "/.local/share/Trash/files/a.txt", Exclusion::Path},
                                {home + "/Pictures/digikam4.db", Exclusion::Path},
                                {home + "/src/Info.plist", Exclusion::Extension},
                                {home + "/src/Qt.framework", Exclusion::Extension},
                                {home + "/Documents/report.pdf", Exclusion::None},
                                {"/run/systemd/notify", Exclusion::Path},
                                {"/run/media/u/STICK/a.jpg", Exclusion::None},
                                {"/run/user/1000/gvfs/smb-share:server=nas/a.jpg", Exclusion::None},
                            });

    // Later changes reach the next checker only.
    Settings::setScanInHiddenFolders(true);
    // Setting the folder list replaces it, so "/proc" is no longer listed for checkers made after
    // this. Setting the extensions to an empty list clears them.
    Settings::setExcludeFolders({"/home/other"});
    Settings::setExcludeExtensions({});
    // The checker made earlier keeps its snapshot, both the flag and the lists.
    EXPECT_FALSE(checker.isScanInHiddenFolders());
    EXPECT_EQ(verdict(checker, "/proc/1/status"), Exclusion::Path);
    EXPECT_EQ(verdict(checker, "/home/other/a.txt"), Exclusion::None);

    // A checker made now reads the changed settings: hidden folders are scanned, "/home/other" is
    // excluded and "/proc" and ".plist" no longer are.
    const ExcludeChecker next;
    EXPECT_TRUE(next.isScanInHiddenFolders());
    EXPECT_EQ(verdict(next, "/proc/1/status"), Exclusion::None);
    EXPECT_EQ(verdict(next, "/home/other/a.txt"), Exclusion::Path);
    EXPECT_EQ(verdict(next, home + "/src/Info.plist"), Exclusion::None);
}

} // namespace
