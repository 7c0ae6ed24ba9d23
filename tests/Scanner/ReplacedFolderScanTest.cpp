#include "ScanFixture.h"
#include "ScanResultListener.h"
#include "TestSupport.h"

#include "FileTree/FileSystemItem.h"
#include "Removal/ScannedCopy.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Scanner/FoldersScanner.h"
#include "Walker/ContentHasher.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>

using namespace ScanFixture;

// Real scans during which a folder is put in the place of one the scan has just read: one
// with the same names and sizes but other bytes, as a sync client or a restore does. Every
// copy of the result then goes through the removal's own re-check; no group may keep two
// copies that pass it while their contents differ (removing "the copy" would take the only
// one left), and untouched copies still pass.

namespace {

const char* const kTreeVariable = "SORVANTA_REPLACED_TREE";

// Reads as the standard hasher does and, once the whole content of the file at `target` has
// been read, calls `after` once, on the digest thread that read it: the moment a folder is
// replaced is then the same on every run.
class HasherWithHook final : public ContentHasher {
public:
    HasherWithHook(std::shared_ptr<ContentHasher> inner, QByteArray target,
                   std::function<void()> after)
        : m_inner(std::move(inner)), m_target(std::move(target)), m_after(std::move(after)) {}

    std::optional<QString> hashforFile(const QByteArray& path) override {
        auto digest = m_inner->hashforFile(path);
        afterWholeRead(path);
        return digest;
    }
    std::optional<QString> hashforFilePartly(const QByteArray& path, std::uint64_t size,
                                             std::uint64_t blockLength,
                                             std::uint64_t threshold) override {
        return m_inner->hashforFilePartly(path, size, blockLength, threshold);
    }
    std::optional<QString> hashforFileIn(const FileInFolder& file) override {
        auto digest = m_inner->hashforFileIn(file);
        afterWholeRead(file.item ? file.item->path() : QByteArray());
        return digest;
    }
    std::optional<QString> hashforFilePartlyIn(const FileInFolder& file, std::uint64_t size,
                                               std::uint64_t blockLength,
                                               std::uint64_t threshold) override {
        return m_inner->hashforFilePartlyIn(file, size, blockLength, threshold);
    }
    bool readsInRuns() const override { return m_inner->readsInRuns(); }
    void hashforFilesIn(std::span<HashInFolder> files) override {
        m_inner->hashforFilesIn(files);
        for (const HashInFolder& file : files)
            afterWholeRead(file.file.item ? file.file.item->path() : QByteArray());
    }
    bool hasFirstLook() const override { return m_inner->hasFirstLook(); }
    std::optional<std::uint64_t> firstLookIn(const FileInFolder& file, std::uint64_t size,
                                             std::uint64_t blockLength,
                                             std::uint64_t threshold) override {
        return m_inner->firstLookIn(file, size, blockLength, threshold);
    }
    std::optional<std::uint64_t> firstLook(const QByteArray& path, std::uint64_t size,
                                           std::uint64_t blockLength,
                                           std::uint64_t threshold) override {
        return m_inner->firstLook(path, size, blockLength, threshold);
    }
    void firstLooksIn(std::span<LookInFolder> files, std::uint64_t blockLength,
                      std::uint64_t threshold) override {
        m_inner->firstLooksIn(files, blockLength, threshold);
    }

    bool fired() const { return m_fired.load(); }

private:
    void afterWholeRead(const QByteArray& path) {
        if (path == m_target && !m_fired.exchange(true))
            m_after();
    }

    const std::shared_ptr<ContentHasher> m_inner;
    const QByteArray m_target;
    const std::function<void()> m_after;
    std::atomic<bool> m_fired{false};
};

// Puts a hasher in place of the standard one for one scope.
class StandardHasher final {
public:
    explicit StandardHasher(std::shared_ptr<ContentHasher> hasher) {
        ContentHasher::setStandard(std::move(hasher));
    }
    ~StandardHasher() { ContentHasher::setStandard(nullptr); }
    StandardHasher(const StandardHasher&) = delete;
    StandardHasher& operator=(const StandardHasher&) = delete;
};

QByteArray readAll(const QByteArray& path) {
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// What a copy holds now: a file's bytes, or every entry below a folder with a file's bytes.
QByteArray contentOf(const QByteArray& path, bool isFolder) {
    if (!isFolder)
        return readAll(path);
    std::map<QString, QByteArray> entries;
    const QString top = QFile::decodeName(path);
    QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QFileInfo info = it.fileInfo();
        entries[entry.mid(top.size())] =
            info.isDir() ? QByteArray("<folder>") : readAll(QFile::encodeName(entry));
    }
    QByteArray all;
    for (const auto& [name, bytes] : entries)
        all += name.toUtf8() + '\n' + bytes + '\n';
    return all;
}

struct Checked {
    // Paths of the copies that pass the re-check, one list per group.
    std::vector<std::vector<QByteArray>> passing;
    // Groups with two copies that pass while their contents differ now.
    std::vector<QByteArray> differing;
};

// Runs the removal's re-check on every copy of every group of the result.
Checked recheckEveryCopy(const DuplicatesContainer& container) {
    Checked checked;
    for (const auto& category : container.getCategories()) {
        for (const auto& group : category->getGroups()) {
            std::vector<QByteArray> passing;
            QByteArray first;
            bool firstSet = false;
            for (const auto& item : group->getItems()) {
                const auto copy = ScannedCopy::snapshot(*item);
                if (!copy || copy->stateOnDisk() != ScannedCopy::DiskState::Unchanged)
                    continue;
                const QByteArray path = QByteArray::fromStdString(copy->path);
                passing.push_back(path);
                const QByteArray content = contentOf(path, copy->isFolder);
                if (!firstSet) {
                    first = content;
                    firstSet = true;
                } else if (content != first) {
                    checked.differing.push_back(path);
                }
            }
            std::sort(passing.begin(), passing.end());
            checked.passing.push_back(std::move(passing));
        }
    }
    return checked;
}

bool holds(const std::vector<std::vector<QByteArray>>& groups, std::vector<QByteArray> paths) {
    std::sort(paths.begin(), paths.end());
    return std::find(groups.begin(), groups.end(), paths) != groups.end();
}

bool anyHolds(const std::vector<std::vector<QByteArray>>& groups, const QByteArray& prefix) {
    return std::any_of(groups.begin(), groups.end(), [&](const auto& group) {
        return std::any_of(group.begin(), group.end(),
                           [&](const QByteArray& path) { return path.startsWith(prefix); });
    });
}

// In `base`: the scanned tree T, with T/A and T/B alike (f and g), T/C/h and T/D/h alike
// (never touched), and `pads` pairs of folders P<n>/Q<n> holding a copy each, plus B.new
// beside T: B's names and sizes, other bytes.
void writeTree(const QByteArray& base, int pads) {
    for (const char* folder : {"/T/A", "/T/B"}) {
        ASSERT_TRUE(TestSupport::writeFile(base + folder + "/f.dat", content(1, 5000)));
        ASSERT_TRUE(TestSupport::writeFile(base + folder + "/g.dat", content(2, 5000)));
    }
    ASSERT_TRUE(TestSupport::writeFile(base + "/B.new/f.dat", content(3, 5000)));
    ASSERT_TRUE(TestSupport::writeFile(base + "/B.new/g.dat", content(4, 5000)));
    ASSERT_TRUE(TestSupport::writeFile(base + "/T/C/h.dat", content(5, 7000)));
    ASSERT_TRUE(TestSupport::writeFile(base + "/T/D/h.dat", content(5, 7000)));
    for (int i = 0; i < pads; ++i) {
        const QByteArray n = QByteArray::number(i);
        ASSERT_TRUE(
            TestSupport::writeFile(base + "/T/pads/P" + n + "/p.dat", content(100 + i, 6000)));
        ASSERT_TRUE(
            TestSupport::writeFile(base + "/T/pads/Q" + n + "/p.dat", content(100 + i, 6000)));
    }
}

// Scans T; right after B/f has been read whole, B goes away (kept beside T) and B.new takes
// its place. Then re-checks every copy.
void scanReplacingAndCheck(const QByteArray& base) {
    const QByteArray tree = base + "/T";
    auto hasher =
        std::make_shared<HasherWithHook>(ContentHasher::standard(), tree + "/B/f.dat", [&] {
            EXPECT_EQ(std::rename((tree + "/B").constData(), (base + "/B.old").constData()), 0);
            EXPECT_EQ(std::rename((base + "/B.new").constData(), (tree + "/B").constData()), 0);
        });
    const StandardHasher standard(hasher);
    auto listener = std::make_shared<ScanResultListener>();
    const auto scanner = FoldersScanner::create({tree}, listener);
    scanner->startScanAndUseMinimalFileSize(0);
    ASSERT_TRUE(TestSupport::waitFor([&] { return listener->told == 1; }, 60000));
    ASSERT_TRUE(hasher->fired());

    const Checked checked = recheckEveryCopy(*listener->container);
    EXPECT_TRUE(checked.differing.empty())
        << "copies that pass but differ from their group's first: "
        << QByteArrayList(checked.differing.begin(), checked.differing.end()).join(' ').constData();
    // Nothing taken from the folder now in B's place passes, nor does B itself.
    EXPECT_FALSE(anyHolds(checked.passing, tree + "/B"));
    // The untouched copies do: the check refuses only what changed.
    EXPECT_TRUE(holds(checked.passing, {tree + "/C/h.dat", tree + "/D/h.dat"}));
    EXPECT_TRUE(holds(checked.passing, {tree + "/pads/P0/p.dat", tree + "/pads/Q0/p.dat"}));
}

class ReplacedFolderScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        base = QFile::encodeName(dir.path());
    }
    QTemporaryDir dir;
    QByteArray base;
};

TEST_F(ReplacedFolderScanTest, AFolderReplacedWhileItsDescriptorIsHeldLeavesNoPassingCopy) {
    writeTree(base, 1);
    scanReplacingAndCheck(base);
}

TEST_F(ReplacedFolderScanTest, AFolderReplacedAfterItsDescriptorWasClosedLeavesNoPassingCopy) {
    // Far more folders than the scan keeps open under the limit the child sets: B's is closed
    // before the groups are made, and its path is looked up again.
    writeTree(base, 400);
    const TestSupport::ChildTest child = TestSupport::runTestWithMounts(
        "ReplacedFolderScanTest.DISABLED_ReplacedAfterClosedUnderAFileLimit",
        {{kTreeVariable, base}}, {});
    if (!child.ran)
        GTEST_SKIP() << child.whyNot.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
}

// The child of the test above.
TEST_F(ReplacedFolderScanTest, DISABLED_ReplacedAfterClosedUnderAFileLimit) {
    const QByteArray tree = qgetenv(kTreeVariable);
    ASSERT_FALSE(tree.isEmpty());
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    scanReplacingAndCheck(tree);
}

} // namespace
