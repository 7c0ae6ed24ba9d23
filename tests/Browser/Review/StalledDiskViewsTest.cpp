// The results screen beside a disk whose driver stops answering (a FUSE file system the test
// stalls): whatever the views show of a copy's state on disk is read off the main thread, so
// the window's own timer keeps its pace through a removal run, also while a name of a file on
// that disk leaves the result and hands its group to another name.
#include "../../Removal/RemoverFixture.h"
#include "StallingDisk.h"

#include "Browser/Copies/DuplicateSelectionVC.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/Review/RemovalSession.h"
#include "Browser/Review/SelectedFilesVC.h"
#include "Categories/Settings.h"
#include "Results/DuplicatesManager.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

// The longest wait between two ticks of a 50 ms timer on the main thread, while it runs. A
// gap counts the main thread's own time: what it stood ready to run while the machine ran
// other work (its run delay, which the kernel keeps per thread) is left out, so a machine
// busy with other runs does not read as a wait, and a wait on a disk (asleep, never ready)
// counts whole.
class TickGaps final {
public:
    TickGaps() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_runDelayNs = runDelayNs();
        m_sinceTick.start();
        m_timer.start();
    }
    // Up to now, until stopped.
    qint64 longestMs() {
        if (m_timer.isActive())
            tick();
        return m_longest;
    }
    void stop() {
        tick();
        m_timer.stop();
    }

private:
    static std::int64_t runDelayNs() {
        QFile file(QStringLiteral("/proc/thread-self/schedstat"));
        const QList<QByteArray> fields = file.open(QIODevice::ReadOnly)
                                             ? file.readAll().simplified().split(' ')
                                             : QList<QByteArray>();
        return fields.size() >= 2 ? fields[1].toLongLong() : 0;
    }
    void tick() {
        const std::int64_t delay = runDelayNs();
        const qint64 gap = m_sinceTick.restart() - (delay - m_runDelayNs) / 1000000;
        m_runDelayNs = delay;
        m_longest = std::max(m_longest, gap);
    }

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    std::int64_t m_runDelayNs = 0;
    qint64 m_longest = 0;
};

class StalledDiskViewsTest : public RemoverFixture {
protected:
    void SetUp() override {
        RemoverFixture::SetUp();
        AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
        Settings::setMoveCleanedDuplicatesToTheTrashCan(false);
        Settings::setShowRemovePermanentlyMessage(false);
        Settings::setRemoveEmptyFolders(false);
        RemovalSession::setRemoverFactory([this] {
            auto remover = DuplicatesRemover::create(m_files);
            // A copy whose disk does not answer is given up soon, so the run ends meanwhile.
            remover->setNoAnswerTimeout(std::chrono::milliseconds(1000));
            return remover;
        });
    }
    void TearDown() override {
        if (m_disk)
            m_disk->release();
        ASSERT_TRUE(TestSupport::waitFor([] { return !RemovalSession::current(); }, 20000));
        m_screen.reset();
        RemovalSession::setRemoverFactory({});
        DuplicatesManager::sharedManager().setDuplicateContainer(nullptr);
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
    }

    // The stalling disk at root/disk over a backing folder of its own; false where no FUSE
    // file system can be mounted.
    bool mountDisk() {
        if (!m_backing.isValid() || ::mkdir(path("disk").constData(), 0755) != 0)
            return false;
        m_disk = std::make_unique<StallingDisk>(QFile::encodeName(m_backing.path()), path("disk"));
        return m_disk->isMounted();
    }
    void writeOnDisk(const QByteArray& relative, const QByteArray& contents) {
        ASSERT_TRUE(
            TestSupport::writeFile(QFile::encodeName(m_backing.path()) + "/" + relative, contents));
    }
    // The results screen in the category view, its copies table on `copy`'s group, once the
    // table's first look at the disk has answered.
    DuplicateSelectionVC* showInCopiesTable(const std::shared_ptr<DuplicateItem>& copy) {
        DuplicatesManager::sharedManager().setDuplicateContainer(m_container);
        m_screen = std::make_unique<SelectDuplicatesVC>();
        m_screen->resize(1100, 700);
        m_screen->show();
        QApplication::setActiveWindow(m_screen.get());
        m_screen->showDuplicateItemInCategory(copy);
        DuplicateSelectionVC* table = nullptr;
        const bool shown = TestSupport::waitFor([&] {
            table = m_screen->duplicateSelectionVC();
            return table && table->group() == copy->getGroup() &&
                   !table->diskStates().isLookingUp();
        });
        return shown ? table : nullptr;
    }
    // Opens the review panel on the selection.
    SelectedFilesVC* openPanel() {
        m_screen->openSelectedFilesView();
        QPointer<SelectedFilesVC> panel = m_screen->selectedFilesVC();
        return TestSupport::waitFor([&] { return panel && !panel->animating(); }) ? panel.data()
                                                                                  : nullptr;
    }
    static bool runEnded() { return !RemovalSession::current(); }

    QTemporaryDir m_backing{tempHome() + "/backing-XXXXXX"};
    std::unique_ptr<StallingDisk> m_disk;
    RecordingFileManager m_files;
    std::unique_ptr<SelectDuplicatesVC> m_screen;
};

QByteArray readFile(const QByteArray& path) {
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The child's temporary folders (its home, settings and test folders) lie on a tmpfs of its
// own: the settings the run writes on the main thread are then not held up by what other runs
// on this machine write to its disk, which is not what these tests measure.
void expectChildPasses(const char* test) {
    const TestSupport::ChildTest child =
        TestSupport::runTestWithMounts(test, {}, {{"tmpfs", qgetenv("TMPDIR"), {}}});
    if (!child.ran)
        GTEST_SKIP() << child.whyNot.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.constData();
    EXPECT_FALSE(child.output.contains("[  SKIPPED ]")) << child.output.constData();
}

// In a private mount namespace, where the test may mount its disk.
TEST(StalledDiskViews, TheWindowKeepsItsPaceThroughARunBesideAStalledDisk) {
    expectChildPasses("StalledDiskViewsTest.DISABLED_CopiesTableChild");
}
TEST(StalledDiskViews, ALinkedNameLeavesTheResultWhileItsDiskStalls) {
    expectChildPasses("StalledDiskViewsTest.DISABLED_LinkedNameChild");
}

// keep/n.txt lies on the home disk, its copy on the stalling disk; the copies table shows
// their group. The disk stops answering, then the home copy is removed permanently (its
// other copy cannot be checked: the copy is given up) and the control goes. The copies
// table reloads at the run's start and end, and the window's timer keeps its pace all along.
TEST_F(StalledDiskViewsTest, DISABLED_CopiesTableChild) {
    ASSERT_TRUE(mountDisk()) << "no FUSE file system can be mounted here";
    write("keep/n.txt", QByteArray(1500, 'n'));
    writeOnDisk("photos/n.txt", QByteArray(1500, 'n'));
    write("control/a.bin", QByteArray(900, 'c'));
    write("control/b.bin", QByteArray(900, 'c'));
    scan();
    const auto pair = group({"keep/n.txt", "disk/photos/n.txt"});
    const auto control = group({"control/a.bin", "control/b.bin"});
    ASSERT_EQ(pair.size(), 2u);
    ASSERT_EQ(control.size(), 2u);
    DuplicateSelectionVC* table = showInCopiesTable(pair[0]);
    ASSERT_TRUE(table);
    EXPECT_FALSE(table->cellConfigurationForRow(1).dateText.isEmpty());

    select(pair[0]);
    select(control[1]);
    SelectedFilesVC* panel = openPanel();
    ASSERT_TRUE(panel);
    m_disk->stall();
    // From the press of Remove to a while after the run's end, which reloads every view:
    // their looks at the stalled disk wait off the window.
    TickGaps gaps;
    panel->removeButton()->click();
    ASSERT_TRUE(RemovalSession::current());
    ASSERT_TRUE(TestSupport::waitFor(&StalledDiskViewsTest::runEnded, 20000));
    for (int i = 0; i < 5; ++i) {
        table->reloadData();
        TestSupport::spinFor(40);
    }
    gaps.stop();
    EXPECT_LE(gaps.longestMs(), 100) << "the main thread waited";
    // Painting reads only what the looks found.
    EXPECT_FALSE(m_screen->grab().isNull());
    EXPECT_FALSE(m_disk->timedOut()) << "the main thread waited on the stalled disk";
    EXPECT_GT(m_disk->held(), 0) << "the stall held until the test let it go";
    EXPECT_TRUE(table->isSelectedFileExists()) << "not known gone while the disk is silent";

    m_disk->release();
    EXPECT_FALSE(exists("control/b.bin")) << "the control's copy must go";
    EXPECT_TRUE(exists("control/a.bin"));
    EXPECT_EQ(readFile(path("keep/n.txt")), QByteArray(1500, 'n'))
        << "given up while its other copy could not be checked";
    EXPECT_EQ(readFile(path("disk/photos/n.txt")), QByteArray(1500, 'n'));
}

// disk/albums/one/l stands for a file also named disk/b/l (both on the stalling disk), with a copy
// keep/l on the home disk; the copies table shows the group. disk/albums/one/l is removed, and the
// disk stops answering right after, while the control goes: when the run's end takes
// disk/albums/one/l out of the result, disk/b/l takes its place from what the scan recorded,
// reading nothing, and the window's timer keeps its pace.
TEST_F(StalledDiskViewsTest, DISABLED_LinkedNameChild) {
    ASSERT_TRUE(mountDisk()) << "no FUSE file system can be mounted here";
    const QByteArray clip(2000, 'l');
    writeOnDisk("albums/one/l", clip);
    ASSERT_TRUE(QDir().mkpath(m_backing.path() + "/b"));
    const QByteArray backing = QFile::encodeName(m_backing.path());
    ASSERT_EQ(::link((backing + "/albums/one/l").constData(), (backing + "/b/l").constData()), 0);
    write("keep/l", clip);
    write("control/a.bin", QByteArray(900, 'c'));
    write("control/b.bin", QByteArray(900, 'c'));
    scan();
    m_tree->addOtherName(node("disk/b/l"), node("disk/albums/one/l"));
    const auto pair = group({"disk/albums/one/l", "keep/l"});
    const auto control = group({"control/a.bin", "control/b.bin"});
    ASSERT_EQ(pair.size(), 2u);
    ASSERT_EQ(control.size(), 2u);
    const DuplicateItem::ScannedIdentity file = pair[0]->getScannedIdentity();
    ASSERT_NE(file.inode, 0u);
    DuplicateSelectionVC* table = showInCopiesTable(pair[1]);
    ASSERT_TRUE(table);

    select(pair[0]);
    select(control[1]);
    // The listed name is taken first (its path is the longer); the disk stops answering as the
    // run comes to the control.
    m_files.afterAttempt = [this](const QByteArray& attempted) {
        if (attempted == path("control/b.bin"))
            m_disk->stall();
    };
    SelectedFilesVC* panel = openPanel();
    ASSERT_TRUE(panel);
    TickGaps gaps;
    panel->removeButton()->click();
    ASSERT_TRUE(RemovalSession::current());
    ASSERT_TRUE(TestSupport::waitFor(&StalledDiskViewsTest::runEnded, 20000));
    TestSupport::spinFor(300);
    gaps.stop();
    EXPECT_LE(gaps.longestMs(), 100) << "the main thread waited";
    EXPECT_FALSE(m_disk->timedOut()) << "the main thread waited on the stalled disk";
    EXPECT_GT(m_disk->held(), 0) << "the stall held until the test let it go";

    // disk/b/l stands for the file now, beside keep/l, with the scan's record of the file.
    FileSystemItem* successor = node("disk/b/l");
    ASSERT_TRUE(successor->getDuplicateItem());
    const auto taken = successor->getDuplicateItem()->shared_from_this();
    ASSERT_TRUE(taken->getGroup());
    EXPECT_EQ(taken->getGroup(), pair[1]->getGroup());
    EXPECT_EQ(taken->getGroup()->getTotalCount(), 2u);
    EXPECT_EQ(taken->getScannedIdentity().inode, file.inode);
    EXPECT_EQ(taken->getScannedIdentity().device, file.device);
    EXPECT_EQ(table->duplicates().size(), 2u) << "the copies table lists the name that took over";

    m_disk->release();
    EXPECT_FALSE(exists("disk/albums/one/l"));
    EXPECT_FALSE(exists("control/b.bin")) << "the control's copy must go";
    EXPECT_EQ(readFile(path("disk/b/l")), clip);
    EXPECT_EQ(readFile(path("keep/l")), clip);
}

} // namespace
