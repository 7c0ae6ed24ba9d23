// The names items take in the Trash, whose folders count as the user's, and the Trash's
// directorysizes cache; the moves themselves on real files under a temporary home.
#include "Platform/FileManager.h"
#include "Platform/TrashDirectorySizes.h"
#include "Platform/TrashFolder.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <linux/magic.h>
#include <sys/stat.h>

namespace {

QByteArray readAllOf(const QByteArray& path) {
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// Each case passes a name and a suffix to nameInTrash with a 245-byte limit. A name that fits
// keeps its bytes and gets "." plus the suffix. A longer name loses bytes from its start. For
// example, 241 'a' plus ".pdf" is 245 bytes and fits; with suffix "k3x9" it reaches 250, so five
// leading 'a' go and 236 remain.
TEST(TrashNames, ANameThatDoesNotFitLosesItsStartAtACharacterBoundary) {
    const QByteArray han = "\xe6\x97\xa5"; // three bytes a character
    // what labels the case in the failure trace, unique is the suffix (empty means none), and
    // expected is the whole name nameInTrash must return.
    struct Case {
        const char* what;
        QByteArray name;
        QByteArray unique;
        QByteArray expected;
    };
    const Case cases[] = {
        {"fits", "photo.jpg", "", "photo.jpg"},
        {"fits with its suffix", "photo.jpg", "k3x9", "photo.jpg.k3x9"},
        {"245 bytes fit as they are", QByteArray(241, 'a') + ".pdf", "",
         QByteArray(241, 'a') + ".pdf"},
        {"246 bytes lose their first byte", "b" + QByteArray(241, 'a') + ".pdf", "",
         QByteArray(241, 'a') + ".pdf"},
        {"a suffix makes room for itself", QByteArray(241, 'a') + ".pdf", "k3x9",
         QByteArray(236, 'a') + ".pdf.k3x9"},
        // 83 characters and ".txt" (253 bytes) cut 8 bytes in: on into the fourth character.
        {"three-byte characters", han.repeated(83) + ".txt", "", han.repeated(80) + ".txt"},
        // No character starts near the cut: the bytes are cut where they fall.
        {"bytes that are no UTF-8", QByteArray(250, '\x80'), "", QByteArray(245, '\x80')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray named = TrashFolder::nameInTrash(c.name, c.unique, 245);
        EXPECT_EQ(named, c.expected);
        // Holds for every case, including the cut ones: 83 three-byte characters plus ".txt" come
        // out at 244 bytes, one under the limit, because the cut moves to a character start.
        EXPECT_LE(named.size(), 245);
    }
    // Two calls in a row must give different suffixes; this is all that is checked of
    // uniqueSuffix.
    EXPECT_NE(TrashFolder::uniqueSuffix(), TrashFolder::uniqueSuffix());
}

// keepsUnixOwnership gets both the superblock magic and the mount type. Both FUSE rows share one
// magic, so only the type string sets fuseblk (false) apart from fuse.sshfs (true).
TEST(TrashOwnership, FoldersOfFileSystemsWithoutUnixOwnersAreJudgedByOwnerAlone) {
    constexpr long kExt4 = 0xEF53;
    struct Case {
        long type;
        QByteArray mountType;
        bool keeps;
    };
    const Case cases[] = {
        {MSDOS_SUPER_MAGIC, "vfat", false},
        {EXFAT_SUPER_MAGIC, "exfat", false},
        {0x5346544e, "ntfs", false},
        {0x7366746e, "ntfs3", false},
        {FUSE_SUPER_MAGIC, "fuseblk", false},
        {FUSE_SUPER_MAGIC, "fuse.sshfs", true},
        {kExt4, "ext4", true},
        {OVERLAYFS_SUPER_MAGIC, "overlay", true},
        {TMPFS_MAGIC, "tmpfs", true},
    };
    // The mount type is streamed on failure so the failing row can be told apart, since two rows
    // share a magic.
    for (const Case& c : cases)
        EXPECT_EQ(TrashFolder::keepsUnixOwnership(c.type, c.mountType), c.keeps)
            << c.mountType.constData();

    // Only the mode is filled in. 0757 gives the group no write bit yet still counts, so writing
    // by others alone makes the answer true.
    struct stat st {};
    st.st_mode = S_IFDIR | 0700;
    EXPECT_FALSE(TrashFolder::othersMayWrite(st));
    st.st_mode = S_IFDIR | 0777;
    EXPECT_TRUE(TrashFolder::othersMayWrite(st));
    st.st_mode = S_IFDIR | 0757;
    EXPECT_TRUE(TrashFolder::othersMayWrite(st));
}

// Every test trashes real files from a temporary folder made beside XDG_DATA_HOME, under the HOME
// set below, and reads the home Trash at XDG_DATA_HOME/Trash.
class TrashTest : public ::testing::Test {
protected:
    // Runs once before any test of the suite, so every FileManager call sees this HOME.
    static void SetUpTestSuite() {
        // The home Trash serves files on the home folder's volume.
        qputenv("HOME", QFile::encodeName(
                            QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/..").absolutePath()));
    }
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Made canonical so the paths built from m_root hold no symbolic link and can be compared
        // byte for byte with the Path= lines the Trash writes.
        m_root = QFile::encodeName(QDir(m_dir.path()).canonicalPath());
        // Each test starts from an empty Trash; the entry counts below rely on it.
        ASSERT_TRUE(TestSupport::emptyUserTrash());
    }
    QByteArray path(const QByteArray& relative) const { return m_root + "/" + relative; }
    static QString trash() { return qEnvironmentVariable("XDG_DATA_HOME") + "/Trash"; }

    QTemporaryDir m_dir{QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/..").absolutePath() +
                        "/trash-XXXXXX"};
    QByteArray m_root;
    FileManager& m_fm = FileManager::defaultManager();
};

// One path is rewritten with the loop index and trashed 10001 times. Every trashed copy therefore
// has distinct content, and a name clash that overwrote an earlier copy would shrink the content
// set below.
TEST_F(TrashTest, TenThousandAndOneItemsOfOneNameAllReachTheTrash) {
    constexpr int kItems = 10001;
    const QByteArray item = path("folder/index.html");
    for (int i = 0; i < kItems; ++i) {
        ASSERT_TRUE(TestSupport::writeFile(item, QByteArray::number(i)));
        FileError error;
        ASSERT_TRUE(m_fm.trashItemAtPath(item, &error))
            << i << ": " << error.description.toStdString();
    }
    // Every item is there, each under a name of its own beside its own record: nothing was
    // overwritten.
    const QStringList files = entriesOf(trash() + "/files");
    ASSERT_EQ(files.size(), kItems);
    QSet<QByteArray> contents;
    // toPercentEncoding("/") leaves the slashes as they are and escapes every other reserved byte.
    const QByteArray expectedPath = "Path=" + item.toPercentEncoding("/");
    for (const QString& name : files) {
        contents.insert(readAllOf(QFile::encodeName(trash() + "/files/" + name)));
        const QByteArray record =
            readAllOf(QFile::encodeName(trash() + "/info/" + name + ".trashinfo"));
        // The second line of each .trashinfo record must hold the original path. Every record
        // names the same path, because all items came from one place.
        ASSERT_EQ(record.split('\n').value(1), expectedPath) << name.toStdString();
    }
    EXPECT_EQ(contents.size(), kItems);
    EXPECT_EQ(entriesOf(trash() + "/info").size(), kItems);
    // One item keeps the bare name index.html; every other item carries a suffix.
    EXPECT_TRUE(files.contains(QStringLiteral("index.html")));
}

// `du -B1` of a path, the measure the cache keeps.
qulonglong duBytes(const QString& path) {
    // du prints the byte count, a tab and the path; the first field is taken. When du yields no
    // output the result is 0.
    const auto output = TestSupport::outputOf({"du", "-s", "-B1", QFile::encodeName(path)});
    return output ? output->split('\t').value(0).toULongLong() : 0;
}

// The seeded cache has a line for an existing trashed folder, a line for a folder no longer in the
// Trash, and a malformed line. Only the first survives. Each trashed folder gets a line "bytes
// mtime name": du's byte count, the seconds of its .trashinfo record's modification time, and its
// percent-encoded name, so "other album" becomes other%20album. single.txt is a file and gets no
// line.
TEST_F(TrashTest, TrashedFoldersGetTheirLinesInDirectorySizesAndStaleLinesGo) {
    ASSERT_TRUE(QDir().mkpath(trash() + "/files/kept folder"));
    ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(trash() + "/directorysizes"),
                                       "4096 1700000000 kept%20folder\n"
                                       "4096 1700000000 long%20gone\n"
                                       "this line is no line of the cache\n"));
    ASSERT_TRUE(TestSupport::writeFile(path("album/one.jpg"), QByteArray(20000, 'a')));
    ASSERT_TRUE(TestSupport::writeFile(path("album/raw/two.cr2"), QByteArray(9000, 'b')));
    ASSERT_TRUE(TestSupport::writeFile(path("other album/three.jpg"), "c"));
    ASSERT_TRUE(TestSupport::writeFile(path("single.txt"), "a file has no line"));
    for (const char* name : {"album", "other album", "single.txt"}) {
        FileError error;
        ASSERT_TRUE(m_fm.trashItemAtPath(path(name), &error)) << error.description.toStdString();
    }
    // Written here, so the cache file is read only after this call.
    TrashDirectorySizes::flush();

    // Order matters: the surviving line stays first and new lines follow in the order the folders
    // were trashed.
    QStringList expected{QStringLiteral("4096 1700000000 kept%20folder")};
    for (const QString& name : {QStringLiteral("album"), QStringLiteral("other album")}) {
        struct stat record {};
        ASSERT_EQ(::stat(QFile::encodeName(trash() + "/info/" + name + ".trashinfo").constData(),
                         &record),
                  0);
        expected.append(QStringLiteral("%1 %2 %3")
                            .arg(duBytes(trash() + "/files/" + name))
                            .arg(qlonglong(record.st_mtim.tv_sec))
                            .arg(QString::fromLatin1(QFile::encodeName(name).toPercentEncoding())));
    }
    const QByteArray written = readAllOf(QFile::encodeName(trash() + "/directorysizes"));
    EXPECT_TRUE(written.endsWith('\n'));
    // SkipEmptyParts drops the empty piece after the final newline, which the line above checks on
    // its own.
    EXPECT_EQ(QString::fromUtf8(written).split('\n', Qt::SkipEmptyParts), expected);
    // Written whole and renamed into place: no temporary file is left beside it.
    EXPECT_EQ(entriesOf(trash()), (QStringList{"directorysizes", "files", "info"}));
}

} // namespace
