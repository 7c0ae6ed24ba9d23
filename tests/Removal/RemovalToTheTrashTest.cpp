// Removal to the Trash after a real scan: names as long as a volume takes, folder copies and
// the directorysizes cache, and Trash folders that are not the user's alone (a second user
// of a shared disk setting traps), tried by an ordinary user in a child process.
#include "RemoverFixture.h"
#include "ScanResultListener.h"

#include "Platform/TrashDirectorySizes.h"
#include "Results/DuplicatesManager.h"
#include "Scanner/FoldersScanner.h"

#include <QDirIterator>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

using Items = std::vector<std::shared_ptr<DuplicateItem>>;

constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 4321;

// Scans `roots` as the application does and answers the result, or nothing.
std::shared_ptr<DuplicatesContainer> scanFolders(const QList<QByteArray>& roots, bool withFolders) {
    RemoverFixture::waitPastTheFileClockTick();
    auto listener = std::make_shared<ScanResultListener>();
    auto scanner = FoldersScanner::create(roots, listener);
    scanner->enableSearchDuplicatesFoldersAndSimilars(withFolders);
    scanner->includeHiddenFiles(true);
    scanner->startScanAndUseMinimalFileSize(1);
    if (!TestSupport::waitFor([&] { return listener->told == 1; }, 30000))
        return nullptr;
    return listener->container;
}

std::shared_ptr<DuplicateItem> copyAt(const std::shared_ptr<DuplicatesContainer>& container,
                                      const QByteArray& path) {
    const auto nodes = container->findSystemItemWithPath(path);
    DuplicateItem* copy = nodes.isEmpty() ? nullptr : nodes.front()->getDuplicateItem();
    return copy ? copy->shared_from_this() : nullptr;
}

QStringList entriesOf(const QByteArray& folder) {
    return QDir(QFile::decodeName(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void runInChild(const char* test) {
    const TestSupport::ChildTest child = TestSupport::runTestWithMounts(test, {}, {});
    if (!child.ran)
        GTEST_SKIP() << child.whyNot.toStdString();
    if (child.exitCode == 0 && child.output.contains("[  SKIPPED ]"))
        GTEST_SKIP() << "the child could not do what it needs: " << child.output.constData();
    EXPECT_EQ(child.exitCode, 0) << child.output.constData();
}

// A volume of its own that keeps its files as a disk does (an overlay: a volume in memory
// offers no Trash), in a child's private mount namespace.
bool mountVolume(const QByteArray& layers, const QByteArray& target) {
    if (::mkdir(layers.constData(), 0755) != 0 ||
        ::mount("sorvanta-layers", layers.constData(), "tmpfs", 0, "size=8m") != 0)
        return false;
    for (const char* folder : {"/lower", "/upper", "/work"})
        ::mkdir((layers + folder).constData(), 0755);
    const QByteArray options =
        "lowerdir=" + layers + "/lower,upperdir=" + layers + "/upper,workdir=" + layers + "/work";
    return ::mkdir(target.constData(), 0755) == 0 &&
           ::mount("overlay", target.constData(), "overlay", 0, options.constData()) == 0;
}

// ---- Long names ----

class LongNamesToTheTrash : public RemoverFixture {
protected:
    void TearDown() override {
        DuplicatesManager::sharedManager().setDuplicateContainer(nullptr);
        if (!m_mounted.isEmpty()) {
            ::umount2(m_mounted.constData(), MNT_DETACH);
            ::umount2((QFile::encodeName(m_layers.path()) + "/layers").constData(), MNT_DETACH);
        }
    }

    // Names of 245, 246 and 255 bytes, of ASCII and of three-byte characters, each with
    // two copies removed in one run (the second finds the first's name taken in the Trash)
    // and one kept, under `base`. `trash` is the Trash they must reach, `recorded` what each
    // record's Path= starts with.
    void moveLongNamesToTheTrash(const QByteArray& base, const QByteArray& trash,
                                 const QByteArray& recorded) {
        const QByteArray han = "\xe6\x97\xa5";
        QList<QByteArray> names;
        for (const int length : {245, 246, 255}) {
            const int body = length - 4; // ".txt"
            names.append(QByteArray(body, 'a') + ".txt");
            names.append(han.repeated(body / 3) + QByteArray(body % 3, 'x') + ".txt");
        }
        QMap<QByteArray, QByteArray> removed; // path below base -> contents
        for (const QByteArray& name : names) {
            ASSERT_LE(name.size(), 255);
            const QByteArray contents = "copies of a name " + QByteArray::number(name.size()) +
                                        (name.startsWith('a') ? " ascii" : " han");
            for (const QByteArray side : {"keep/", "one/", "two/"})
                write(base + "/" + side + name, contents);
            removed.insert("one/" + name, contents);
            removed.insert("two/" + name, contents);
        }
        const auto container = scanFolders({m_root}, false);
        ASSERT_TRUE(container);
        m_container = container;
        Items items;
        for (auto it = removed.cbegin(); it != removed.cend(); ++it) {
            const auto copy = copyAt(container, path(base + "/" + it.key()));
            ASSERT_TRUE(copy && copy->getGroup()) << it.key().constData();
            ASSERT_TRUE(copy->selectItemForced(false));
            items.push_back(copy);
        }
        auto remover = DuplicatesRemover::create();
        auto listener = std::make_shared<RecordingListener>();
        run(remover, items, listener, true, false);

        EXPECT_TRUE(remover->getNotRemovedInfo()->empty());
        EXPECT_TRUE(remover->getItemsThatNeedToRetryRemovePermanently()->empty());
        EXPECT_EQ(listener->removedCount(), std::size_t(removed.size()));
        // Each in the Trash under a name of its own, its record beside it holding its whole
        // path, and its own contents: nothing overwritten.
        const QStringList files = entriesOf(trash + "/files");
        EXPECT_EQ(files.size(), removed.size());
        QMap<QByteArray, QByteArray> found;
        for (const QString& record : entriesOf(trash + "/info")) {
            const QByteArray recordName = QFile::encodeName(record);
            ASSERT_TRUE(recordName.endsWith(".trashinfo"));
            ASSERT_LE(recordName.size(), 255);
            const QByteArray trashName = recordName.chopped(10);
            EXPECT_TRUE(trashName.isValidUtf8()) << trashName.constData();
            QFile info(QFile::decodeName(trash + "/info/" + recordName));
            ASSERT_TRUE(info.open(QIODevice::ReadOnly));
            const QByteArray line = info.readAll().split('\n').value(1);
            ASSERT_TRUE(line.startsWith("Path=" + recorded)) << line.constData();
            const QByteArray original =
                QByteArray::fromPercentEncoding(line.mid(5 + recorded.size()));
            QFile file(QFile::decodeName(trash + "/files/" + trashName));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << trashName.constData();
            found.insert(original, file.readAll());
        }
        EXPECT_EQ(found, removed);
        for (auto it = removed.cbegin(); it != removed.cend(); ++it) {
            EXPECT_FALSE(exists(base + "/" + it.key()));
            EXPECT_TRUE(exists(base + "/keep/" + it.key().mid(4)));
        }
    }

    QByteArray m_mounted;
    // Outside the scanned folder: the overlay's layers hold its files a second time.
    QTemporaryDir m_layers;
};

TEST_F(LongNamesToTheTrash, OnTheHomeVolume) {
    moveLongNamesToTheTrash("home", QFile::encodeName(trashFolder()),
                            path("home").toPercentEncoding("/") + "/");
}

TEST(LongNamesToTheTrashOnAVolume, OnAVolumeOfItsOwn) {
    runInChild("LongNamesToTheTrash.DISABLED_OnAVolume");
}

// In a private mount namespace (above).
TEST_F(LongNamesToTheTrash, DISABLED_OnAVolume) {
    if (!mountVolume(QFile::encodeName(m_layers.path()) + "/layers", path("volume")))
        GTEST_SKIP() << "no overlay volume can be mounted here";
    m_mounted = path("volume");
    moveLongNamesToTheTrash(
        "volume", path("volume/.Trash-" + QByteArray::number(qulonglong(::getuid()))), "");
}

// ---- Folder copies and directorysizes ----

TEST_F(LongNamesToTheTrash, AFolderCopyTrashedGetsItsLineInDirectorySizes) {
    for (const QByteArray album : {"album", "album copy"}) {
        write(album + "/one.jpg", QByteArray(30000, 'a'));
        write(album + "/raw/two.cr2", QByteArray(70000, 'b'));
    }
    write("notes.txt", "the same notes");
    write("old/notes.txt", "the same notes");
    const auto container = scanFolders({m_root}, true);
    ASSERT_TRUE(container);
    m_container = container;
    const auto folderCopy = copyAt(container, path("album copy"));
    const auto fileCopy = copyAt(container, path("old/notes.txt"));
    ASSERT_TRUE(folderCopy && fileCopy);
    ASSERT_TRUE(folderCopy->selectItemForced(false));
    ASSERT_TRUE(fileCopy->selectItemForced(false));
    auto remover = DuplicatesRemover::create();
    auto listener = std::make_shared<RecordingListener>();
    run(remover, container->buildRemoveList(), listener, true, false);
    ASSERT_EQ(listener->removedCount(), 2u);
    TrashDirectorySizes::flush();

    // The folder's size on disk as du counts it, the time of its record, its name encoded.
    const auto du = TestSupport::outputOf(
        {"du", "-s", "-B1", QFile::encodeName(trashFolder() + "/files/album copy")});
    ASSERT_TRUE(du);
    const QByteArray size = du->split('\t').value(0);
    ASSERT_GT(size.toULongLong(), 100000u);
    struct stat record {};
    ASSERT_EQ(::stat(QFile::encodeName(trashFolder() + "/info/album copy.trashinfo").constData(),
                     &record),
              0);
    QFile sizes(trashFolder() + "/directorysizes");
    ASSERT_TRUE(sizes.open(QIODevice::ReadOnly));
    EXPECT_EQ(sizes.readAll(),
              size + " " + QByteArray::number(qlonglong(record.st_mtim.tv_sec)) + " album%20copy\n")
        << "one line, the folder's; the file has none";
}

// ---- Trash folders of another user ----

// What a case sets up before the run and what the run must come to.
struct OwnershipCase {
    const char* name;
    bool onVolume;
    // "retry": no usable Trash, offered for permanent deletion; "removed": in the user's
    // Trash; anything else: not removed, the error naming that folder (below the case's
    // folder) and what is wrong with it after a "|".
    const char* outcome;
};

// The user's Trash folder of a case: the home one, or the one at the volume's top.
QByteArray trashOfCase(const QByteArray& dir, bool onVolume) {
    return onVolume ? dir + "/volume/.Trash-" + QByteArray::number(qulonglong(kNobody))
                    : dir + "/data/Trash";
}

bool makeFolder(const QByteArray& path, uid_t owner, mode_t mode) {
    return ::mkdir(path.constData(), mode) == 0 && ::chown(path.constData(), owner, owner) == 0 &&
           ::chmod(path.constData(), mode) == 0;
}

// Gives everything at and below `path` to the ordinary user.
void giveTree(const QByteArray& path) {
    ::lchown(path.constData(), kNobody, kNobody);
    QDirIterator it(QFile::decodeName(path),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ::lchown(QFile::encodeName(it.next()).constData(), kNobody, kNobody);
}

// Sets the case's traps (or not) in `trash`, and answers the folders of another user that
// must stay empty.
QList<QByteArray> setTraps(const QByteArray& caseName, const QByteArray& dir,
                           const QByteArray& trash) {
    const auto fail = [] { return QList<QByteArray>{QByteArray()}; };
    if (caseName == "shared trash" || caseName == "home through a link") {
        // A Trash folder others may write in, in which the other user made files/ and info/.
        QByteArray folder = trash;
        if (caseName == "home through a link") {
            folder = dir + "/shared";
            if (!makeFolder(folder, kOtherUser, 0777) ||
                ::symlink(folder.constData(), trash.constData()) != 0 ||
                ::lchown(trash.constData(), kNobody, kNobody) != 0)
                return fail();
        } else if (!makeFolder(folder, kNobody, 0777)) {
            return fail();
        }
        if (!makeFolder(folder + "/files", kOtherUser, 0777) ||
            !makeFolder(folder + "/info", kOtherUser, 0777))
            return fail();
        return {folder + "/files", folder + "/info"};
    }
    if (caseName == "own folder others may write") {
        return makeFolder(trash, kNobody, 0777) ? QList<QByteArray>{} : fail();
    }
    if (caseName == "files of another user" || caseName == "info of another user") {
        const bool files = caseName == "files of another user";
        if (!makeFolder(trash, kNobody, 0700) ||
            !makeFolder(trash + "/files", files ? kOtherUser : kNobody, files ? 0777 : 0700) ||
            !makeFolder(trash + "/info", files ? kNobody : kOtherUser, files ? 0700 : 0777))
            return fail();
        return {trash + (files ? "/files" : "/info")};
    }
    if (caseName == "read-only files" || caseName == "read-only info") {
        const bool files = caseName == "read-only files";
        if (!makeFolder(trash, kNobody, 0700) ||
            !makeFolder(trash + "/files", kNobody, files ? 0500 : 0700) ||
            !makeFolder(trash + "/info", kNobody, files ? 0700 : 0500))
            return fail();
        return {};
    }
    if (caseName == "files a link") {
        if (!makeFolder(trash, kNobody, 0700) || !makeFolder(dir + "/elsewhere", kNobody, 0700) ||
            ::symlink((dir + "/elsewhere").constData(), (trash + "/files").constData()) != 0 ||
            ::lchown((trash + "/files").constData(), kNobody, kNobody) != 0)
            return fail();
        return {dir + "/elsewhere"};
    }
    return {}; // the controls: no Trash yet, made by the run
}

// The mounts a child made, taken away again before its folders go (a folder's removal does
// not stop at a mount point).
struct MountsMade {
    std::vector<QByteArray> targets;
    ~MountsMade() {
        for (auto it = targets.rbegin(); it != targets.rend(); ++it)
            ::umount2(it->constData(), MNT_DETACH);
    }
};

void runOwnershipCases(const std::vector<OwnershipCase>& cases) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    MountsMade mounts; // gone before `base`

    const QByteArray root = QFile::encodeName(base.path());
    ASSERT_EQ(::chmod(root.constData(), 0755), 0);
    int number = 0;
    for (const OwnershipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray dir = root + "/case" + QByteArray::number(++number);
        ASSERT_EQ(::mkdir(dir.constData(), 0755), 0);
        // The layers outside the case's folder, which the user scans.
        const QByteArray layers = root + "/layers" + QByteArray::number(number);
        if (c.onVolume) {
            const bool mounted = mountVolume(layers, dir + "/volume");
            mounts.targets.push_back(layers);
            mounts.targets.push_back(dir + "/volume");
            if (!mounted)
                GTEST_SKIP() << "no overlay volume can be mounted here";
        }
        const QByteArray copy = dir + (c.onVolume ? "/volume" : "") + "/photos/x.bin";
        const QByteArray contents = QByteArray("the bytes of ") + c.name;
        ASSERT_TRUE(TestSupport::writeFile(dir + "/keep/x.bin", contents));
        ASSERT_TRUE(TestSupport::writeFile(copy, contents));
        ASSERT_EQ(::mkdir((dir + "/data").constData(), 0700), 0);
        giveTree(dir);
        const QByteArray trash = trashOfCase(dir, c.onVolume);
        const QList<QByteArray> othersFolders = setTraps(c.name, dir, trash);
        ASSERT_FALSE(othersFolders.contains(QByteArray())) << "the traps could not be set";

        const TestSupport::ChildTest child = TestSupport::runTestAsNobody(
            "TrashOwnershipUser.DISABLED_Run",
            {{"SORVANTA_TRASH_CASE_DIR", dir},
             {"SORVANTA_TRASH_COPY", copy},
             {"SORVANTA_TRASH_OUTCOME", QByteArray(c.outcome).replace("TRASH", trash)}});
        ASSERT_TRUE(child.ran) << child.whyNot.toStdString();
        EXPECT_EQ(child.exitCode, 0) << child.output.constData();

        // Seen from here: nothing went into another user's folders, and the copy is where
        // the outcome says.
        for (const QByteArray& folder : othersFolders)
            EXPECT_EQ(entriesOf(folder), QStringList()) << folder.constData();
        struct stat st {};
        const bool removed = QByteArray(c.outcome) == "removed";
        EXPECT_EQ(::lstat(copy.constData(), &st) == 0, !removed);
        if (removed) {
            QFile trashed(QFile::decodeName(trash + "/files/x.bin"));
            ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
            EXPECT_EQ(trashed.readAll(), contents);
        }
    }
}

TEST(TrashOfAnotherUser, ATrashFolderNotTheUsersAloneIsNeverUsedAndTheCopyIsOfferedForDeletion) {
    runInChild("TrashOwnershipChild.DISABLED_NotTheUsersAlone");
}

TEST(TrashOfAnotherUser, ATrashOfTheUsersThatCannotTakeTheCopyIsNamedWithWhatIsWrong) {
    runInChild("TrashOwnershipChild.DISABLED_Unusable");
}

// As root in a private mount namespace (above): sets up each case and runs it as the
// ordinary user (below).
TEST(TrashOwnershipChild, DISABLED_NotTheUsersAlone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of a second user can be made only as root";
    runOwnershipCases({
        {"shared trash", true, "retry"},
        {"own folder others may write", true, "retry"},
        {"files of another user", true, "retry"},
        {"info of another user", true, "retry"},
        {"home through a link", false, "retry"},
        {"files of another user", false, "retry"},
        {"control", true, "removed"},
        {"control", false, "removed"},
    });
}

TEST(TrashOwnershipChild, DISABLED_Unusable) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of a second user can be made only as root";
    runOwnershipCases({
        {"read-only files", false, "TRASH/files|is read-only"},
        {"files a link", false, "TRASH/files|is a link, not a folder"},
        {"read-only info", true, "TRASH/info|is read-only"},
    });
}

// As the ordinary user: scans the case's folder, removes its copy to the Trash and checks
// what the run says of it.
TEST(TrashOwnershipUser, DISABLED_Run) {
    const QByteArray dir = qgetenv("SORVANTA_TRASH_CASE_DIR");
    const QByteArray copyPath = qgetenv("SORVANTA_TRASH_COPY");
    const QByteArray outcome = qgetenv("SORVANTA_TRASH_OUTCOME");
    ASSERT_FALSE(dir.isEmpty()) << "run only by the TrashOfAnotherUser tests";
    // This user's home and its Trash, before anything asks where they are.
    qputenv("HOME", dir);
    qputenv("XDG_DATA_HOME", dir + "/data");
    const auto container = scanFolders({dir}, false);
    ASSERT_TRUE(container);
    const auto copy = copyAt(container, copyPath);
    ASSERT_TRUE(copy && copy->getGroup());
    ASSERT_TRUE(copy->selectItemForced(false));
    auto remover = DuplicatesRemover::create();
    auto listener = std::make_shared<RecordingListener>();
    listener->remover = remover;
    remover->removeDuplicateItemsFromContainerWithListenerToTrashAndRemoveEmptyFolders(
        {copy}, container, listener, true, false);
    ASSERT_TRUE(TestSupport::waitFor([&] { return listener->finished; }, 30000));
    const auto notRemoved = *remover->getNotRemovedInfo();
    const auto retry = *remover->getItemsThatNeedToRetryRemovePermanently();
    if (outcome == "retry") {
        EXPECT_TRUE(notRemoved.empty());
        ASSERT_EQ(retry.size(), 1u) << "offered for permanent deletion";
        EXPECT_EQ(retry.front(), copy);
        EXPECT_EQ(listener->removedCount(), 0u);
    } else if (outcome == "removed") {
        EXPECT_TRUE(notRemoved.empty());
        EXPECT_TRUE(retry.empty());
        EXPECT_EQ(listener->removedCount(), 1u);
    } else {
        const QList<QByteArray> expected = outcome.split('|');
        ASSERT_EQ(notRemoved.size(), 1u);
        EXPECT_TRUE(retry.empty());
        ASSERT_TRUE(notRemoved.front().error);
        const FileError& error = *notRemoved.front().error;
        EXPECT_EQ(error.code, FileManager::TrashFolderError);
        EXPECT_EQ(error.description, QStringLiteral("The Trash folder \u201c%1\u201d %2.")
                                         .arg(QFile::decodeName(expected.value(0)),
                                              QString::fromUtf8(expected.value(1))))
            << error.description.toStdString();
        EXPECT_FALSE(error.description.contains(QFile::decodeName(copyPath)))
            << "the Trash is named, not the copy";
    }
    DuplicatesManager::sharedManager().setDuplicateContainer(nullptr);
}

} // namespace
