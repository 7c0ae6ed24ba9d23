// Removal runs started from the review panel over real folders scanned for real, with the
// Trash of a temporary home and every question answered by the test.
#include "../../Removal/RemoverFixture.h"
#include "ScanResultListener.h"
#include "StallingDisk.h"

#include "Browser/Copies/DuplicateSelectionVC.h"
#include "Browser/Frame/DuplicateBottombarVC.h"
#include "Browser/Frame/DuplicateToolbarVC.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/GroupList/FileListVC.h"
#include "Browser/Review/RemovalSession.h"
#include "Browser/Review/SelectedFilesTexts.h"
#include "Browser/Review/SelectedFilesVC.h"
#include "Browser/Similars/FolderPickerVC.h"
#include "Browser/Similars/HeapFilesSelectorVC.h"
#include "Browser/Similars/HeapFilesSelectorView.h"
#include "Browser/Similars/HeapsPickerVC.h"
#include "Browser/Similars/PickerList.h"
#include "Categories/FileSize.h"
#include "Categories/Settings.h"
#include "Platform/AuthorizationManager.h"
#include "Platform/NotificationCenter.h"
#include "Removal/DuplicatesRootRemover.h"
#include "Results/DuplicatesManager.h"
#include "Scanner/FoldersScanner.h"
#include "Screens/AttributedText.h"
#include "Screens/CongratulationsVC.h"
#include "Screens/ProgressBarRemover.h"
#include "Toolkit/Alert.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/QLPreviewViewMod.h"
#include "Toolkit/QuickLookVC.h"
#include "Toolkit/ScreenAnimation.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <thread>

namespace {

// Refuses permanent removals under |silentPrefix| without saying why.
class SilentlyRefusingFiles final : public RecordingFileManager {
public:
    // Empty by default, which refuses nothing; only the test of a failure without an error sets
    // it, to the folder b/ of the root.
    QByteArray silentPrefix;
    // A refused path returns false and leaves |error| untouched, so the remover gets no reason
    // from the file manager and must supply its own. Every other path gets the base class's rules,
    // including the prefixes and errno table the tests set on m_files.
    bool mayRemoveItemAtPath(const QByteArray& path, FileError* error) const override {
        // The isEmpty check is needed because QByteArray::startsWith with an empty prefix is true
        // for every path, which would refuse all removals.
        if (!silentPrefix.isEmpty() && path.startsWith(silentPrefix))
            return false;
        return RecordingFileManager::mayRemoveItemAtPath(path, error);
    }
};

// Writes real folders under the fixture's root and scans them with FoldersScanner. It then shows a
// SelectDuplicatesVC over the result and drives RemovalSession from its review panel. m_files is
// the one file manager every remover is built on, so hooks set on it reach the worker that does
// the file work.
class RemovalRunTest : public RemoverFixture {
protected:
    // Settings persist across tests, so each test starts the same way: Trash on, both
    // permanent-removal questions on, empty folders kept, cleaned counters at zero. Instant
    // animation lets panels slide in and out without waiting on real time.
    void SetUp() override {
        RemoverFixture::SetUp();
        AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
        Settings::setMoveCleanedDuplicatesToTheTrashCan(true);
        Settings::setShowRemovePermanentlyMessage(true);
        Settings::setShowRemovePermanentlyItemsOnRemoteDisksMessage(true);
        Settings::setRemoveEmptyFolders(false);
        Settings::setCleanedFileSize(0);
        Settings::setCleanedFileCount(0);
        // The shared manager's booked size is cleared so a test's removedSize() reflects only its
        // own runs.
        DuplicatesManager::sharedManager().setRemovedSize(std::nullopt);
        // Each session asks this factory for its remover, which makes every run use m_files and
        // the hooks a test installed. The lambda captures this; TearDown clears it before the
        // fixture goes.
        RemovalSession::setRemoverFactory([this] { return DuplicatesRemover::create(m_files); });
    }
    void TearDown() override {
        // Called first so that a worker still parked in holdAfter's wait can go on. Without it,
        // the session never ends and the wait below times out after 20 s.
        release();
        ASSERT_TRUE(TestSupport::waitFor([] { return !RemovalSession::current(); }, 20000));
        // The screen goes only after the session ended, so a running session never outlives the
        // window it reports to.
        m_screen.reset();
        RemovalSession::setRemoverFactory({});
        // Drops this test's scan from the process-wide manager so no later test sees it.
        DuplicatesManager::sharedManager().setDuplicateContainer(nullptr);
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
    }

    void realScan() {
        // Waits past the fixture's file clock tick before scanning, because tests that rewrite a
        // copy after the scan rely on that change being seen.
        waitPastTheFileClockTick();
        auto listener = std::make_shared<ScanResultListener>();
        auto scanner = FoldersScanner::create({m_root}, listener);
        // Hidden files are included so that entries such as the claim folders or a Trash directory
        // under the root are not skipped.
        scanner->includeHiddenFiles(true);
        // A minimal size of 1 byte keeps the tiny own.dat files in the scan: folder copies are
        // told apart by them.
        scanner->startScanAndUseMinimalFileSize(1);
        // The scan runs on its own thread; the listener's told counter reaches 1 once it has
        // delivered a container, within 30 s.
        ASSERT_TRUE(TestSupport::waitFor([&] { return listener->told == 1; }, 30000));
        m_container = listener->container;
        ASSERT_TRUE(m_container);
        // Whatever the scan chose, each test selects its own copies.
        for (const auto& group : m_container->getAllFilesGroups())
            for (const auto& copy : group->getItems())
                copy->deselectItem();
        // Published after the deselection, so every screen built later shows this result with
        // nothing ticked.
        DuplicatesManager::sharedManager().setDuplicateContainer(m_container);
    }
    // Maps a path relative to the root to its DuplicateItem by taking the first node the container
    // finds. It returns null when the path is not in the result, as after a copy found gone leaves
    // it.
    std::shared_ptr<DuplicateItem> item(const QByteArray& relative) const {
        const auto nodes = m_container->findSystemItemWithPath(path(relative));
        DuplicateItem* copy = nodes.isEmpty() ? nullptr : nodes.front()->getDuplicateItem();
        // shared_from_this is only valid because the container already owns each item through a
        // shared_ptr.
        return copy ? copy->shared_from_this() : nullptr;
    }
    // Writes each group's copies (same contents per group, a size of its own) and scans.
    void makeGroups(const QList<QList<QByteArray>>& groups) {
        // Kept for expectEachGroupKeepsACopy, which checks that every group still has a file on
        // disk.
        m_groups = groups;
        // Group k gets 1000 + 500·k bytes of the letter 'a' + k. For example, the ninth group (k =
        // 8) is 5000 bytes of 'i', and the second is 1500 bytes of 'b'; several size checks below
        // rest on this.
        int size = 1000;
        char fill = 'a';
        for (const auto& group : groups) {
            for (const QByteArray& relative : group)
                write(relative, QByteArray(size, fill));
            size += 500;
            ++fill;
        }
        // A file of its own in every folder, so that no two folders are copies of each other.
        QSet<QByteArray> folders;
        for (const auto& group : groups)
            for (const QByteArray& relative : group)
                folders.insert(relative.left(relative.lastIndexOf('/')));
        // own.dat sizes are 1, 2, 3… bytes in whatever order the set yields. They always differ,
        // so no two own.dat files match, and neither do the folders holding them.
        int own = 1;
        for (const QByteArray& folder : folders)
            write(folder + "/own.dat", QByteArray(own++, 'o'));
        realScan();
    }
    // Ticks each path with selectItemForced(false), failing with the path named when it is not in
    // the result or the tick is refused.
    void select(const QList<QByteArray>& relatives) {
        for (const QByteArray& relative : relatives) {
            const auto copy = item(relative);
            ASSERT_TRUE(copy) << relative.constData();
            ASSERT_TRUE(copy->selectItemForced(false)) << relative.constData();
        }
    }
    // The results screen on its similar folders, once the two-folder table shows a pair of
    // folders with that many copies side by side.
    HeapFilesSelectorVC* showSimilarsWithPairs(int pairs) {
        // Builds a fresh screen, goes to the overview, then presses the toolbar's heaps button. It
        // polls until the two-folder table shows a heap with exactly |pairs| rows, and returns
        // null on timeout so the caller can ASSERT.
        m_screen = std::make_unique<SelectDuplicatesVC>();
        m_screen->resize(1200, 713);
        m_screen->show();
        QApplication::setActiveWindow(m_screen.get());
        m_screen->pressOverviewButton();
        DuplicateToolbarVC* toolbar = m_screen->duplicatesToolbar();
        toolbar->heapsButtonPressed(toolbar->heapsButton());
        HeapFilesSelectorVC* table = nullptr;
        const bool shown = TestSupport::waitFor([&] {
            table = m_screen->heapFilesSelectorVC();
            return table && table->shownHeap() && table->rows().pairCount() == pairs;
        });
        return shown ? table : nullptr;
    }
    // Replacing m_screen destroys any earlier screen and its panel, so each call starts from a new
    // window. The panel is held through a QPointer because it can be deleted while waiting.
    SelectedFilesVC* openPanel() {
        m_screen = std::make_unique<SelectDuplicatesVC>();
        m_screen->resize(1100, 700);
        m_screen->show();
        QApplication::setActiveWindow(m_screen.get());
        m_screen->openSelectedFilesView();
        QPointer<SelectedFilesVC> panel = m_screen->selectedFilesVC();
        // EXPECT rather than ASSERT: on timeout the helper still returns, possibly null, and the
        // caller's use of it fails instead.
        EXPECT_TRUE(TestSupport::waitFor([&] { return panel && !panel->animating(); }));
        return panel;
    }
    // Finds a message box among the screen's children by object name. Only a visible one counts,
    // so a box already answered is not found again.
    QMessageBox* sheet(const QString& name) const {
        for (QMessageBox* box : m_screen->findChildren<QMessageBox*>(name))
            if (box->isVisible())
                return box;
        return nullptr;
    }
    // A run counts as ended once RemovalSession has no current session; used as the waitFor
    // predicate throughout.
    static bool runEnded() { return !RemovalSession::current(); }
    // Every group still has a copy on disk.
    void expectEachGroupKeepsACopy() const {
        // For each recorded group, at least one of its paths must exist; a run that took every
        // copy of a group fails here with the group's first path.
        for (const auto& group : m_groups)
            EXPECT_TRUE(std::any_of(group.begin(), group.end(), [&](const QByteArray& r) {
                return exists(r);
            })) << group.front().constData();
    }
    // Checks only that an entry of that bare name exists in the Trash's files folder, not which
    // folder it came from.
    bool inTrash(const QByteArray& name) const {
        return QFile::exists(trashFolder() + "/files/" + QString::fromUtf8(name));
    }

    // Holds the remover's file work after its first attempt at a path under |relative|
    // until release().
    void holdAfter(const QByteArray& relative) {
        // Full path of the prefix, computed once and captured by value into the hook.
        const QByteArray held = path(relative);
        // afterAttempt runs on the remover's worker thread after it tries a path. The first path
        // under |held| parks that thread until release(). m_reached is set before the wait so the
        // main thread's reachedHold() sees the run paused mid-way.
        m_files.afterAttempt = [this, held](const QByteArray& attempted) {
            if (!attempted.startsWith(held))
                return;
            std::unique_lock lock(m_mutex);
            m_reached = true;
            // The predicate form copes with spurious wakeups and with a release() that came before
            // this wait: m_open stays true, so later attempts pass straight through.
            m_released.wait(lock, [this] { return m_open; });
        };
    }
    bool reachedHold() {
        std::lock_guard lock(m_mutex);
        return m_reached;
    }
    // Idempotent: TearDown calls it even when nothing was held, and notify_all wakes a worker
    // parked in the hook.
    void release() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_released.notify_all();
    }

    // The copy on stick/ has no Trash (noTrashPrefix), so the first run, in Trash mode, ends
    // without touching it and then asks. OK starts a second, permanent run; Cancel starts none.
    void remoteCase(bool ok) {
        makeGroups({{"stick/x.txt", "home/x.txt"}, {"k/k.txt", "l/k.txt"}});
        m_files.noTrashPrefix = path("stick/");
        select({"stick/x.txt"});
        SelectedFilesVC* panel = openPanel();
        panel->removeButton()->click();
        // The question only appears after the first run has ended, so the wait must come before
        // looking for the sheet.
        ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
        QMessageBox* box = sheet(QStringLiteral("removeFromRemoteDisksConfirmation"));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(),
                  QStringLiteral("Are you sure you want to delete \"x.txt\" permanently?"));
        EXPECT_EQ(box->informativeText(),
                  QStringLiteral("\"x.txt\" on disk \"Stick\" can't be removed to Trash and will "
                                 "be deleted permanently. You can't undo this action."));
        EXPECT_TRUE(exists("stick/x.txt"));
        box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        if (ok) {
            ASSERT_TRUE(
                TestSupport::waitFor([&] { return runEnded() && !exists("stick/x.txt"); }, 20000));
            EXPECT_FALSE(inTrash("x.txt"));
            // One, not two: the first run skipped the copy, and only the permanent run that
            // removed it counts it.
            EXPECT_EQ(Settings::cleanedFileCount(), 1u)
                << "counted once, by the run that removed it";
        } else {
            EXPECT_FALSE(RemovalSession::current());
            EXPECT_TRUE(exists("stick/x.txt"));
            EXPECT_TRUE(item("stick/x.txt")->isSelected());
            EXPECT_EQ(Settings::cleanedFileCount(), 0u);
        }
        // Gives any late report time to appear before checking that none did.
        TestSupport::spinFor(20);
        EXPECT_FALSE(sheet(QStringLiteral("notRemovedReport")));
        expectEachGroupKeepsACopy();
    }

    // The only file manager of the fixture: the remover factory uses it, and tests set its
    // prefixes, errno table and afterAttempt hook.
    SilentlyRefusingFiles m_files;
    std::unique_ptr<SelectDuplicatesVC> m_screen;
    QList<QList<QByteArray>> m_groups;
    // m_mutex guards m_reached and m_open, which the worker thread (in the hook) and the main
    // thread (reachedHold, release) both touch.
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_reached = false;
    bool m_open = false;
};

TEST_F(RemovalRunTest, ToTheTrashBooksTheRunAndTheEmptiedPanelSlidesOut) {
    // Three groups, of 1000, 1500 and 2000 bytes; the third is left unselected so the result does
    // not empty.
    makeGroups({{"a/one.txt", "b/one.txt"},
                {"a/two.txt", "b/two.txt", "c/two.txt"},
                {"x/keep.txt", "y/keep.txt"}});
    select({"b/one.txt", "b/two.txt", "c/two.txt"});
    // Taken before the run: 1000 + 1500 + 1500 = 4000 bytes for the three selected copies.
    const std::uint64_t size = m_container->getRemoveListTotalSize();
    QPointer<SelectedFilesVC> panel = openPanel();
    ASSERT_EQ(panel->removeList().size(), 3u);
    // Zeroed so that the bottom bar afterwards shows only this run's bytes.
    m_screen->duplicatesBottombar()->setDeletedSize(0);

    panel->removeButton()->click();
    // Checked right after the click, before any waiting: starting a run puts the panel in its
    // removing state at once.
    EXPECT_TRUE(panel->removeIsOn());
    EXPECT_FALSE(panel->progressBar()->isHidden());
    // The leading spaces are part of the button's title as set by the panel.
    EXPECT_EQ(panel->removeButton()->title(), QStringLiteral("     Stop"));
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));

    for (const QByteArray gone : {"b/one.txt", "b/two.txt", "c/two.txt"})
        EXPECT_FALSE(exists(gone)) << gone.constData();
    EXPECT_TRUE(inTrash("one.txt"));
    EXPECT_TRUE(inTrash("two.txt"));
    // The trash info records the copy's original path, here the one under b/.
    EXPECT_TRUE(trashInfo("one.txt").startsWith("[Trash Info]\nPath=" + path("b/one.txt")));
    EXPECT_EQ(Settings::cleanedFileSize(), size);
    EXPECT_EQ(Settings::cleanedFileCount(), 3u);
    EXPECT_EQ(DuplicatesManager::sharedManager().removedSize().value_or(0), std::int64_t(size));
    EXPECT_EQ(m_screen->duplicatesBottombar()->deletedSize(), size);
    EXPECT_FALSE(sheet(QStringLiteral("notRemovedReport")));
    // The x/y group is still in the result, so the run does not end on the congratulations screen.
    EXPECT_FALSE(m_screen->congratulationsController()) << "the keep group remains";
    ASSERT_TRUE(TestSupport::waitFor([&] {
        // The panel slides out and is deleted with deleteLater; posting DeferredDelete events
        // makes that deletion happen so the QPointer clears.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !panel;
    }));
    expectEachGroupKeepsACopy();
}

TEST_F(RemovalRunTest, PermanentRemovalAsksFirstUnlessTurnedOff) {
    makeGroups({{"a/one.txt", "b/one.txt"}, {"a/two.txt", "b/two.txt"}, {"k/k.txt", "l/k.txt"}});
    // Permanent mode with the question on (from SetUp), so the first click asks before anything
    // starts.
    Settings::setMoveCleanedDuplicatesToTheTrashCan(false);
    select({"b/one.txt"});
    SelectedFilesVC* panel = openPanel();
    EXPECT_EQ(panel->removeButton()->toolTip(),
              QStringLiteral("Remove selected duplicates instantly"));

    panel->removeButton()->click();
    QMessageBox* box = sheet(QStringLiteral("removePermanentlyConfirmation"));
    ASSERT_TRUE(box);
    // A sheet of the window drawn in the palette, not a stock message box.
    EXPECT_TRUE(qobject_cast<Alert*>(box));
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(),
              QStringLiteral("Are you sure you want to delete some files permanently?"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("1 item will be deleted permanently. You can't undo this action."));
    EXPECT_EQ(box->checkBox()->text(), QStringLiteral("Don't show this message again"));
    // Cancel starts no session and leaves the panel out of its removing state.
    box->button(QMessageBox::Cancel)->click();
    EXPECT_FALSE(RemovalSession::current());
    EXPECT_FALSE(panel->removeIsOn());
    EXPECT_TRUE(exists("b/one.txt"));

    panel->removeButton()->click();
    box = sheet(QStringLiteral("removePermanentlyConfirmation"));
    ASSERT_TRUE(box);
    // Ticked before OK, so the answer also turns showRemovePermanentlyMessage off.
    box->checkBox()->setChecked(true);
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(panel->removeIsOn());
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
    EXPECT_FALSE(exists("b/one.txt"));
    EXPECT_FALSE(inTrash("one.txt")) << "deleted, not trashed";
    EXPECT_FALSE(Settings::showRemovePermanentlyMessage());

    // The next removal goes without a question.
    select({"b/two.txt"});
    // openPanel builds a new screen; b/two.txt was ticked first, so it is the only copy listed.
    QPointer<SelectedFilesVC> second = openPanel();
    ASSERT_TRUE(second);
    second->removeButton()->click();
    EXPECT_FALSE(sheet(QStringLiteral("removePermanentlyConfirmation")));
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
    EXPECT_FALSE(exists("b/two.txt"));
    // Two across both runs: one per removed copy.
    EXPECT_EQ(Settings::cleanedFileCount(), 2u);
    expectEachGroupKeepsACopy();
}

TEST_F(RemovalRunTest, StoppingKeepsTheRestAndAsksNothingAboutVolumesWithoutATrash) {
    // Three groups of 1000, 1500 and 2000 bytes, plus one with a copy on stick/, where there is no
    // Trash.
    makeGroups({{"a/n1.txt", "b/n1.txt"},
                {"a/n2.txt", "b/n2.txt"},
                {"a/n3.txt", "b/n3.txt"},
                {"stick/deeper/folder/s.txt", "a/s.txt"}});
    m_files.noTrashPrefix = path("stick/");
    select({"b/n1.txt", "b/n2.txt", "b/n3.txt", "stick/deeper/folder/s.txt"});
    SelectedFilesVC* panel = openPanel();
    // Longest paths first: the copy on the stick is met, then the run is held after the
    // first file in b.
    holdAfter("b/");
    panel->removeButton()->click();
    ASSERT_TRUE(TestSupport::waitFor([&] { return reachedHold(); }, 20000));
    const QString running = panel->informativeLabel()->text();
    EXPECT_TRUE(running.endsWith(QStringLiteral(" removing"))) << running.toStdString();
    // During the run the rows' check boxes are disabled.
    EXPECT_FALSE(panel->cellConfigurationForRow(0).checkboxEnabled);

    // The button's title is Stop while the run goes on, so the same button stops it.
    panel->removeButton()->click(); // "Stop"
    // Stop is clicked before release so the worker, once free, finds the run stopped. The other
    // way round, it could go on to the remaining files.
    release();
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));

    const int gone = int(!exists("b/n1.txt")) + int(!exists("b/n2.txt")) + int(!exists("b/n3.txt"));
    // Only the file attempted before the hold went; the worker does not start another after Stop.
    EXPECT_EQ(gone, 1) << "the copy in hand went, the rest stayed";
    EXPECT_TRUE(exists("stick/deeper/folder/s.txt"));
    // A stopped run asks nothing about the stick copy and reports nothing.
    EXPECT_FALSE(sheet(QStringLiteral("removeFromRemoteDisksConfirmation")));
    EXPECT_FALSE(sheet(QStringLiteral("notRemovedReport")));
    EXPECT_FALSE(panel->removeIsOn());
    EXPECT_TRUE(panel->progressBar()->isHidden());
    EXPECT_EQ(panel->removeButton()->title(), QStringLiteral("     Remove"));
    const std::uint64_t cleaned = Settings::cleanedFileSize();
    // The one removed copy is n1, n2 or n3 at 1000, 1500 or 2000 bytes; which one depends on the
    // order of the run.
    EXPECT_TRUE(cleaned == 1000 || cleaned == 1500 || cleaned == 2000) << cleaned;
    EXPECT_EQ(panel->informativeLabel()->text(),
              QStringLiteral("You have cleaned %1").arg(FileSize::formatMemoryStringDot1(cleaned)));
    EXPECT_EQ(Settings::cleanedFileCount(), 1u);
    // Four listed, one removed: the other two from b/ and the stick copy stay listed.
    EXPECT_EQ(panel->removeList().size(), 3u);
    expectEachGroupKeepsACopy();
}

// One copy on a volume without a Trash: the question names it and its disk; OK deletes it in
// a second, permanent run, Cancel leaves it selected and reports nothing.
TEST_F(RemovalRunTest, ACopyOnAVolumeWithoutATrashIsDeletedOnOK) {
    remoteCase(true);
}

TEST_F(RemovalRunTest, ACopyOnAVolumeWithoutATrashStaysOnCancel) {
    remoteCase(false);
}

TEST_F(RemovalRunTest, ACopyChangedAfterTheScanStaysAndIsReported) {
    // The k/l group keeps the result from emptying once a/b's copy is handled.
    makeGroups({{"a/one.txt", "b/one.txt"}, {"k/k.txt", "l/k.txt"}});
    select({"b/one.txt"});
    // Written after select and before the run, with other contents and another size than the scan
    // saw.
    write("b/one.txt", "grown since the scan, and different");
    SelectedFilesVC* panel = openPanel();
    panel->removeButton()->click();
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
    QMessageBox* box = sheet(QStringLiteral("notRemovedReport"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("File \"one.txt\" was not removed"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("The file changed after the scan."));
    EXPECT_TRUE(exists("b/one.txt"));
    // Reported, so no longer ticked: listed still, for the user to tick again.
    EXPECT_FALSE(item("b/one.txt")->isSelected());
    ASSERT_EQ(panel->removeList().size(), 1u);
    // The reported copy's row is the panel's highlighted one.
    EXPECT_EQ(panel->selectedDuplicateIndex(), 0) << "the copy's row is highlighted";
    EXPECT_EQ(Settings::cleanedFileCount(), 0u);
    EXPECT_EQ(Settings::cleanedFileSize(), 0u);
    expectEachGroupKeepsACopy();
}

// The copy's name is taken while it is being removed (someone makes a folder under it) and a
// file appears in it: what is left cannot go back under its name, and the report says what
// went and where the rest lies.
TEST_F(RemovalRunTest, ACopyLeftUnderAnotherNameIsSaidWhereItLies) {
    // 3000 small files per album; the other thread below waits for the first entry to leave the
    // folder and then acts, and the remainder left to do leaves room for it to act before the
    // removal has finished.
    for (const QByteArray side : {"a/album", "b/album"})
        for (int i = 0; i < 3000; ++i)
            write(side + "/p" + QByteArray::number(i), "photo " + QByteArray::number(i));
    // The folders holding them differ: only the albums are copies.
    write("a/own.txt", "a");
    // One byte against two: the parent folders differ, so the scan reports only the albums as
    // copies.
    write("b/own.txt", "bb");
    waitPastTheFileClockTick();
    auto scanned = std::make_shared<ScanResultListener>();
    auto scanner = FoldersScanner::create({m_root}, scanned);
    // Folder copies are only found with this switch on; realScan does not set it.
    scanner->enableSearchDuplicatesFoldersAndSimilars(true);
    scanner->includeHiddenFiles(true);
    scanner->startScanAndUseMinimalFileSize(1);
    ASSERT_TRUE(TestSupport::waitFor([&] { return scanned->told == 1; }, 30000));
    m_container = scanned->container;
    DuplicatesManager::sharedManager().setDuplicateContainer(m_container);
    m_groups = {{"a/album", "b/album"}};
    const auto kept = item("a/album");
    const auto copy = item("b/album");
    ASSERT_TRUE(kept && copy);
    kept->deselectItem();
    // The scan may already have ticked b/album; forcing is only needed if it did not.
    if (!copy->isSelected()) {
        ASSERT_TRUE(copy->selectItemForced(false));
    }
    ASSERT_FALSE(kept->isSelected());
    Settings::setMoveCleanedDuplicatesToTheTrashCan(false);
    Settings::setShowRemovePermanentlyMessage(false);

    std::thread other;
    std::atomic<bool> acted{false};
    QByteArray claimedPath;
    // Fires once the worker has tried b/album itself (an exact match, not a prefix). It opens the
    // folder and notes its mtime, then leaves the rest to a thread so the worker goes on.
    m_files.afterAttempt = [&](const QByteArray& attempted) {
        if (attempted != path("b/album"))
            return;
        // The descriptor names the folder itself, so it keeps pointing at it wherever the folder
        // is moved.
        const int folder = ::open(path("b/album").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        ASSERT_EQ(::fstat(folder, &st), 0);
        // Captured by value: the descriptor and the mtime before any entry went. The thread owns
        // the descriptor and closes it.
        other = std::thread([&, folder, before = st.st_mtim] {
            // Once the first entry went: the name is taken, and a file is written inside.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            struct stat now {};
            // Spins until the folder's mtime changes, meaning an entry left it, or 10 s pass.
            while (::fstat(folder, &now) == 0 && now.st_mtim.tv_sec == before.tv_sec &&
                   now.st_mtim.tv_nsec == before.tv_nsec && std::chrono::steady_clock::now() < end)
                std::this_thread::yield();
            // Created through the descriptor, so late.txt lands inside the original folder under
            // whatever name it now has.
            const int out = ::openat(folder, "late.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            // mkdir only succeeds if the name b/album is free, meaning the removal has already
            // moved the folder away. acted is true only when the mkdir, the open and the 4-byte
            // write all succeeded.
            acted = ::mkdir(path("b/album").constData(), 0755) == 0 && out >= 0 &&
                    ::write(out, "late", 4) == 4;
            if (out >= 0)
                ::close(out);
            ::close(folder);
        });
    };
    SelectedFilesVC* panel = openPanel();
    panel->removeButton()->click();
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
    // Joined only after the run, since the thread was started inside the hook on the worker.
    other.join();
    ASSERT_TRUE(acted);

    QDir b(QFile::decodeName(path("b")));
    // The moved folder is the one hidden entry in b matching this pattern; exactly one must exist.
    const QStringList claimed = b.entryList({QStringLiteral(".tarvique-claim-*")},
                                            QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    ASSERT_EQ(claimed.size(), 1);
    const QString rest = QFile::decodeName(path("b/")) + claimed.front();
    QFile late(rest + QStringLiteral("/late.txt"));
    // The file written through the descriptor is found inside it, which shows it is the original
    // folder under its new name.
    ASSERT_TRUE(late.open(QIODevice::ReadOnly));
    EXPECT_EQ(late.readAll(), "late");
    QMessageBox* box = sheet(QStringLiteral("notRemovedReport"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Folder \"album\" was partly removed"));
    const QStringList lines = box->informativeText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.front(), QStringLiteral("The folder changed after the scan."));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("\"album\" was partly removed: ")))
        << lines.last().toStdString();
    // The last line names the new location of the rest and the kept copy a/album as the whole one.
    EXPECT_TRUE(lines.last().endsWith(
        QStringLiteral(" at \"%1\": its name was taken meanwhile. It is no longer a whole copy: "
                       "its other copy stands whole at \"%2\".")
            .arg(rest, QFile::decodeName(path("a/album")))))
        << lines.last().toStdString();
    // No longer a copy of its group: the group is gone from the result until the next scan.
    EXPECT_FALSE(kept->getGroup());
    // Bytes of the files that did go are booked; the folder is not counted as a cleaned copy.
    EXPECT_GT(Settings::cleanedFileSize(), 0u) << "what went is counted";
    EXPECT_EQ(Settings::cleanedFileCount(), 0u) << "the copy is not";
    EXPECT_TRUE(exists("a/album/p2999"));
}

// The user's Trash that cannot take the copies (its files/ is a link) is named in the report
// with what is wrong with it, for one copy and for several; the copies are not blamed.
TEST_F(RemovalRunTest, ATrashThatCannotTakeTheCopiesIsNamedInTheReport) {
    makeGroups({{"a/one.txt", "b/one.txt"}, {"c/two.txt", "d/two.txt"}, {"k/k.txt", "l/k.txt"}});
    // The user's Trash inside the temporary home; a files entry that is a symlink to elsewhere is
    // set up below.
    const QByteArray trash = QFile::encodeName(trashFolder());
    ASSERT_TRUE(QDir().mkpath(trashFolder() + "/elsewhere"));
    ASSERT_EQ(::chmod(trash.constData(), 0700), 0);
    ASSERT_EQ(::symlink("elsewhere", (trash + "/files").constData()), 0);
    const QString named =
        QStringLiteral("The Trash folder \u201c%1/files\u201d is a link, not a folder.")
            .arg(trashFolder());
    struct Case {
        QList<QByteArray> copies;
        QString informative;
    };
    // One copy gets the Trash's reason alone; two get a count header with the same reason.
    const Case cases[] = {
        {{"b/one.txt"}, named},
        {{"b/one.txt", "d/two.txt"},
         QStringLiteral("2 items couldn't be removed:\n2 not taken by the Trash: ") + named},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copies.size());
        // The second case selects b/one.txt again plus d/two.txt; b/one.txt is still on disk after
        // the first case.
        select(c.copies);
        SelectedFilesVC* panel = openPanel();
        panel->removeButton()->click();
        ASSERT_TRUE(TestSupport::waitFor(
            [&] { return runEnded() && sheet(QStringLiteral("notRemovedReport")); }, 20000));
        QMessageBox* report = sheet(QStringLiteral("notRemovedReport"));
        EXPECT_EQ(report->informativeText(), c.informative);
        report->button(QMessageBox::Ok)->click();
        for (const QByteArray& copy : c.copies)
            EXPECT_TRUE(exists(copy)) << copy.constData();
        // Nothing reached the link's target: the copies were not moved through the link.
        EXPECT_EQ(QDir(trashFolder() + "/elsewhere")
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        EXPECT_EQ(Settings::cleanedFileCount(), 0u);
        ASSERT_TRUE(TestSupport::waitFor([&] { return !RemovalSession::current(); }, 20000));
        // The session is over before the screen goes, and the next case's openPanel builds a new
        // one.
        m_screen.reset();
    }
}

TEST_F(RemovalRunTest, AFailureWithoutAnErrorStillGivesAReason) {
    makeGroups({{"a/one.txt", "b/one.txt"}, {"k/k.txt", "l/k.txt"}});
    // Permanent mode with no question, so the silently refusing file manager is reached directly.
    Settings::setMoveCleanedDuplicatesToTheTrashCan(false);
    Settings::setShowRemovePermanentlyMessage(false);
    // With no error from the file manager, the report falls back to the generic reason text.
    m_files.silentPrefix = path("b/");
    select({"b/one.txt"});
    SelectedFilesVC* panel = openPanel();
    panel->removeButton()->click();
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
    QMessageBox* box = sheet(QStringLiteral("notRemovedReport"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("File \"one.txt\" was not removed"));
    EXPECT_EQ(box->informativeText(), SelectedFilesTexts::unknownFailureReason());
    EXPECT_TRUE(exists("b/one.txt"));
}

TEST_F(RemovalRunTest, TwoRunsWithOneFailureEachReportBoth) {
    makeGroups(
        {{"stick/deep/a.txt", "home/a.txt"}, {"b/c.txt", "c/c.txt"}, {"k/k.txt", "l/k.txt"}});
    m_files.noTrashPrefix = path("stick/");
    select({"stick/deep/a.txt", "c/c.txt"});
    // Changed after the scan, so the first (Trash) run keeps it.
    write("c/c.txt", "changed after the scan: the first run's failure");
    SelectedFilesVC* panel = openPanel();
    panel->removeButton()->click();
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
    QMessageBox* question = sheet(QStringLiteral("removeFromRemoteDisksConfirmation"));
    ASSERT_TRUE(question);
    EXPECT_FALSE(sheet(QStringLiteral("notRemovedReport")));
    // While the question is up, no report is shown and no failures are carried over.
    EXPECT_EQ(RemovalSession::carriedOverFailures().size(), 0u);
    // The second run's failure: the copy on the stick changes before the user says OK.
    write("stick/deep/a.txt", "changed before the permanent run");
    question->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return runEnded() && sheet(QStringLiteral("notRemovedReport")); }, 20000));
    QMessageBox* report = sheet(QStringLiteral("notRemovedReport"));
    EXPECT_EQ(report->text(), QStringLiteral("Several duplicates were not removed"));
    // Both were kept because they changed, which the report says rather than blaming
    // permissions.
    EXPECT_EQ(report->informativeText(),
              QStringLiteral("2 items couldn't be removed: they changed after the scan."));
    // Emptied once the combined report is shown.
    EXPECT_TRUE(RemovalSession::carriedOverFailures().empty());
    EXPECT_TRUE(exists("stick/deep/a.txt"));
    EXPECT_TRUE(exists("c/c.txt"));
    EXPECT_EQ(Settings::cleanedFileCount(), 0u);
    EXPECT_EQ(panel->removeList().size(), 2u);
    expectEachGroupKeepsACopy();
}

TEST_F(RemovalRunTest, AGroupWhollyChosenWithTheAllowanceIsRemovedAndTheGuardSaysWhy) {
    makeGroups({{"a/one.txt", "b/one.txt"}, {"k/k.txt", "l/k.txt"}, {"x/x.txt", "y/x.txt"}});
    // With the allowance on, every copy of a group may be chosen.
    Settings::setAllowRemovingAllDuplicateCopies(true);
    select({"a/one.txt"});
    // The last copy, as a list does once the allowance is on.
    ASSERT_TRUE(item("b/one.txt")->selectItemForced(true));
    // The panel may close and go once its run has ended.
    QPointer<SelectedFilesVC> panel = openPanel();
    panel->removeButton()->click();
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
    // Turned off at once so the persisted setting does not reach the second half or other tests.
    Settings::setAllowRemovingAllDuplicateCopies(false);
    EXPECT_FALSE(sheet(QStringLiteral("notRemovedReport")));
    EXPECT_FALSE(exists("a/one.txt"));
    EXPECT_FALSE(exists("b/one.txt"));
    EXPECT_TRUE(inTrash("one.txt"));
    EXPECT_EQ(Settings::cleanedFileCount(), 2u);
    // Both one.txt copies at 1000 bytes each: 2000.
    EXPECT_EQ(Settings::cleanedFileSize(), 2000u);

    // Without the allowance a copy whose other copies went meanwhile stays, and the report
    // gives that reason.
    select({"l/k.txt", "y/x.txt"});
    // The other copies of l/k.txt and y/x.txt are removed behind the result's back, so each
    // selected copy would be the last.
    ASSERT_TRUE(QFile::remove(QFile::decodeName(path("k/k.txt"))));
    ASSERT_TRUE(QFile::remove(QFile::decodeName(path("x/x.txt"))));
    // The first panel may still be sliding out or already deleted. It has to settle before
    // reopening.
    ASSERT_TRUE(TestSupport::waitFor([&] { return !panel || !panel->animating(); }));
    // Reopened on the same screen: openPanel would build a new screen.
    m_screen->openSelectedFilesView();
    panel = m_screen->selectedFilesVC();
    ASSERT_TRUE(TestSupport::waitFor([&] { return panel && !panel->animating(); }));
    panel->removeButton()->click();
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return runEnded() && sheet(QStringLiteral("notRemovedReport")); }, 20000));
    QMessageBox* report = sheet(QStringLiteral("notRemovedReport"));
    EXPECT_EQ(report->text(), QStringLiteral("Several duplicates were not removed"));
    EXPECT_EQ(
        report->informativeText(),
        QStringLiteral("2 items couldn't be removed: no other copy of them is left on disk."));
    EXPECT_TRUE(exists("l/k.txt"));
    EXPECT_TRUE(exists("y/x.txt"));
}

TEST_F(RemovalRunTest, TheReportNamesEachReasonWithItsCountAndOnlyWhatLeftIsCleaned) {
    // Ten groups of 1000 to 5500 bytes, each giving one selected copy its own outcome. n/ok.txt,
    // in the ninth group, is the one expected to be removed, at 1000 + 8·500 = 5000 bytes.
    makeGroups({{"a/ch.txt", "b/ch.txt"},
                {"k/last.txt", "l/last.txt"},
                {"p/perm.txt", "q/perm.txt"},
                {"r/ro.txt", "s/ro.txt"},
                {"t/full.txt", "u/full.txt"},
                {"v/away.txt", "w/away.txt"},
                {"x/nc.txt", "y/nc.txt"},
                {"g/gone.txt", "h/gone.txt"},
                {"m/ok.txt", "n/ok.txt"},
                {"e/kc.txt", "f/kc.txt"}});
    Settings::setMoveCleanedDuplicatesToTheTrashCan(false);
    Settings::setShowRemovePermanentlyMessage(false);
    AuthorizationManager::GetInstance().setLauncher({});
    CountingTool tool;
    // The root remover is given the counting tool's path, so every start of the privileged tool is
    // counted.
    DuplicatesRootRemover rootRemover(tool.path());
    // Replaces SetUp's factory so the run's remover also has the root remover.
    RemovalSession::setRemoverFactory(
        [this, &rootRemover] { return DuplicatesRemover::create(m_files, &rootRemover); });
    select({"b/ch.txt", "l/last.txt", "q/perm.txt", "s/ro.txt", "u/full.txt", "w/away.txt",
            "y/nc.txt", "h/gone.txt", "f/kc.txt", "n/ok.txt"});
    // Changed copy, reported as changed after the scan.
    write("b/ch.txt", "changed after the scan");
    // The copy that stays changed, so f/kc.txt is reported with its other copy changed.
    write("e/kc.txt", "the copy that stays, changed after the scan");
    // The last-copy case: l/last.txt's only other copy is gone.
    ASSERT_TRUE(QFile::remove(QFile::decodeName(path("k/last.txt"))));
    // Refused for permission: the one copy sent on to the privileged tool.
    m_files.refuseRemovalPrefix = path("q/");
    // Each errno gives its own disk reason: EROFS read-only, ENOSPC full, ENOTCONN not reachable.
    m_files.failWithErrno = {{path("s/"), EROFS}, {path("u/"), ENOSPC}, {path("w/"), ENOTCONN}};
    // The kept copy's folder is another one now (as on a disk taken away and another put
    // in its place): whether a copy stays is not known.
    ASSERT_EQ(::rename(path("x").constData(), path("x-moved").constData()), 0);
    ASSERT_EQ(::mkdir(path("x").constData(), 0755), 0);
    // Gone before the run: listed apart from the eight failures and not counted as cleaned.
    ASSERT_TRUE(QFile::remove(QFile::decodeName(path("h/gone.txt"))));
    SelectedFilesVC* panel = openPanel();
    ASSERT_EQ(panel->removeList().size(), 10u);
    panel->removeButton()->click();
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));

    QMessageBox* report = sheet(QStringLiteral("notRemovedReport"));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->text(), QStringLiteral("Several duplicates were not removed"));
    // Eight failures, one line each, then the permission hint, then the copy already gone on its
    // own paragraph.
    EXPECT_EQ(report->informativeText(),
              QStringLiteral("8 items couldn't be removed:\n"
                             "1 changed after the scan\n"
                             "1 would be the last copy\n"
                             "1 with their other copies changed after the scan\n"
                             "1 not checked: their other copies could not be read\n"
                             "1 on a disk that is read-only\n"
                             "1 on a disk that is full\n"
                             "1 on a disk that is not reachable\n"
                             "1 without permission\n"
                             "Check access permissions for the files.\n\n"
                             "1 item was already gone from disk before the removal reached "
                             "it; it is no longer listed and not counted as cleaned."));
    // Only the copy refused for want of permission went to the privileged tool.
    EXPECT_EQ(tool.starts(), 1);
    // Only the copy that left its place is cleaned: not the one gone before the run.
    EXPECT_FALSE(exists("n/ok.txt"));
    EXPECT_EQ(Settings::cleanedFileCount(), 1u);
    EXPECT_EQ(Settings::cleanedFileSize(), 5000u);
    EXPECT_EQ(panel->removedSize(), 5000u);
    EXPECT_EQ(panel->informativeLabel()->text(),
              QStringLiteral("You have cleaned %1").arg(FileSize::formatMemoryStringDot1(5000)));
    // The copy already gone left the list; the reported ones stay listed, no longer ticked.
    ASSERT_EQ(panel->removeList().size(), 8u);
    for (const auto& copy : panel->removeList())
        EXPECT_FALSE(copy->isSelected()) << copy->getFileItemPath().constData();
    for (const char* kept : {"b/ch.txt", "l/last.txt", "q/perm.txt", "s/ro.txt", "u/full.txt",
                             "w/away.txt", "y/nc.txt", "f/kc.txt"})
        EXPECT_TRUE(exists(kept)) << kept;
    // The factory captures the local rootRemover by reference, so it is cleared before that object
    // goes at the end of the test.
    RemovalSession::setRemoverFactory({});
    expectEachGroupKeepsACopy();
}

// A copy kept back alone is reported with what happened to it or to the copy that stays:
// a copy whose other copy is still there but changed is not called the last copy.
TEST_F(RemovalRunTest, AReportOfOneCopySaysWhetherItsOtherCopyChangedOrIsGone) {
    makeGroups(
        {{"a/kept.txt", "b/kept.txt"}, {"c/last.txt", "d/last.txt"}, {"k/k.txt", "l/k.txt"}});
    // Each case selects one copy, changes its group on disk, and expects its own message and
    // reason.
    const struct {
        const char* what;
        QByteArray selected;
        std::function<void()> change;
        QString message;
        QString informative;
    } cases[] = {
        {"the other copy changed", "b/kept.txt",
         [&] { write("a/kept.txt", "the copy that stays, changed after the scan"); },
         QStringLiteral("File \"kept.txt\" was not removed"),
         QStringLiteral("The other copy changed after the scan: it may no longer be the same, so "
                        "this one was kept.")},
        {"the other copy gone", "d/last.txt",
         [&] { ASSERT_TRUE(QFile::remove(QFile::decodeName(path("c/last.txt")))); },
         QStringLiteral("File \"last.txt\" was not removed"),
         QStringLiteral("It would be the last copy: no other copy is left on disk.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        select({c.selected});
        // The change comes after select, so the tick is taken against what the scan saw.
        c.change();
        // A new screen per case, so the panel lists only the copy just selected.
        SelectedFilesVC* panel = openPanel();
        panel->removeButton()->click();
        ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
        QMessageBox* box = sheet(QStringLiteral("notRemovedReport"));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), c.message);
        EXPECT_EQ(box->informativeText(), c.informative);
        EXPECT_TRUE(exists(c.selected));
        // Dismissed so the next case's sheet lookup finds only its own report.
        box->button(QMessageBox::Ok)->click();
    }
    EXPECT_EQ(Settings::cleanedFileCount(), 0u);
}

// A folder copy kept back, or found gone, is called a folder in the report.
TEST_F(RemovalRunTest, AFolderCopyIsReportedAsAFolder) {
    // Identical contents in both folders, so the two work folders are copies of each other.
    for (const QByteArray folder : {"Work", "Work (old)"}) {
        write(folder + "/plan.txt", "the plan");
        write(folder + "/notes/monday.txt", "monday's notes");
    }
    // The folders around them differ: only the two work folders are copies. Another pair
    // keeps the result from running empty.
    write("own.txt", "own");
    write("x/pair.dat", "a pair");
    write("y/pair.dat", "a pair");
    write("x/own.dat", "x");
    write("y/own.dat", "yy");
    m_groups = {{"Work", "Work (old)"}, {"x/pair.dat", "y/pair.dat"}};
    realScan();
    const auto old = item("Work (old)");
    ASSERT_TRUE(old);
    // The item is the folder itself, not a file within it.
    ASSERT_TRUE(old->getFileSystemItem()->isDir());
    Settings::setMoveCleanedDuplicatesToTheTrashCan(false);
    Settings::setShowRemovePermanentlyMessage(false);

    const struct {
        const char* what;
        std::function<void()> change;
        QString message;
        QString informative;
    } cases[] = {
        {"changed", [&] { write("Work (old)/notes/tuesday.txt", "written after the scan"); },
         QStringLiteral("Folder \"Work (old)\" was not removed"),
         QStringLiteral("The folder changed after the scan.")},
        {"gone",
         [&] { ASSERT_TRUE(QDir(QFile::decodeName(path("Work (old)"))).removeRecursively()); },
         QStringLiteral("Folder \"Work (old)\" was already gone"),
         QStringLiteral("1 item was already gone from disk before the removal reached it; it is "
                        "no longer listed and not counted as cleaned.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Ticked again on each pass, since a reported copy is no longer ticked.
        ASSERT_TRUE(old->selectItemForced(false));
        c.change();
        SelectedFilesVC* panel = openPanel();
        panel->removeButton()->click();
        ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
        QMessageBox* box = sheet(QStringLiteral("notRemovedReport"));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), c.message);
        EXPECT_EQ(box->informativeText(), c.informative);
        box->button(QMessageBox::Ok)->click();
    }
    // The kept folder is untouched in both cases.
    EXPECT_TRUE(exists("Work/notes/monday.txt"));
    EXPECT_EQ(Settings::cleanedFileCount(), 0u);
}

TEST_F(RemovalRunTest, ACopyGoneBeforeTheRunIsSaidAndNeverCleaned) {
    makeGroups({{"a/one.txt", "b/one.txt"}, {"k/k.txt", "l/k.txt"}});
    select({"b/one.txt"});
    // Removed after select, so the run finds it already gone.
    ASSERT_TRUE(QFile::remove(QFile::decodeName(path("b/one.txt"))));
    SelectedFilesVC* panel = openPanel();
    panel->removeButton()->click();
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
    QMessageBox* report = sheet(QStringLiteral("notRemovedReport"));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->text(), QStringLiteral("File \"one.txt\" was already gone"));
    EXPECT_EQ(report->informativeText(),
              QStringLiteral("1 item was already gone from disk before the removal reached it; it "
                             "is no longer listed and not counted as cleaned."));
    EXPECT_EQ(Settings::cleanedFileCount(), 0u);
    EXPECT_EQ(Settings::cleanedFileSize(), 0u);
    EXPECT_EQ(m_screen->duplicatesBottombar()->deletedSize(), 0u);
    EXPECT_EQ(DuplicatesManager::sharedManager().removedSize().value_or(0), 0);
    // The Trash took nothing.
    EXPECT_EQ(QDir(trashFolder() + "/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
    // A copy found gone leaves the result, so item() no longer finds it.
    EXPECT_FALSE(item("b/one.txt")) << "it left the result";
    expectEachGroupKeepsACopy();
}

// A name of a file that has another name outside the result goes for good but frees nothing:
// only the bytes that left the disk are cleaned, and the run says the file stays.
TEST_F(RemovalRunTest, ANameWhoseFileStaysUnderAnotherNameCleansNothingAndIsSaid) {
    makeGroups({{"a/one.txt", "b/one.txt"}, {"k/k.txt", "l/k.txt"}, {"m/m.txt", "n/m.txt"}});
    // Under the temporary home but outside the scanned root, so the second name is not in the
    // result.
    QTemporaryDir elsewhere(tempHome() + "/elsewhere-XXXXXX");
    const QByteArray link = QFile::encodeName(elsewhere.path()) + "/one-link";
    // A hard link: the file now has two names, and removing b/one.txt frees none of its bytes.
    ASSERT_EQ(::link(path("b/one.txt").constData(), link.constData()), 0);
    // Scanned again so the result sees the file after the link was made.
    realScan();
    select({"b/one.txt", "l/k.txt"});
    Settings::setMoveCleanedDuplicatesToTheTrashCan(false);
    Settings::setShowRemovePermanentlyMessage(false);
    SelectedFilesVC* panel = openPanel();
    panel->removeButton()->click();
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
    EXPECT_FALSE(exists("b/one.txt"));
    EXPECT_FALSE(exists("l/k.txt")) << "the control goes";
    // The file's 1000 bytes are still there under the link.
    EXPECT_EQ(QFileInfo(QFile::decodeName(link)).size(), 1000);
    QMessageBox* report = sheet(QStringLiteral("linkedRemovalReport"));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->text(), QStringLiteral("Some removed items are still on disk"));
    EXPECT_EQ(report->informativeText(),
              QStringLiteral("\"one.txt\" was removed, but its file stays on disk under another "
                             "name: its space was not freed."));
    EXPECT_FALSE(sheet(QStringLiteral("notRemovedReport")));
    EXPECT_EQ(Settings::cleanedFileCount(), 2u);
    // Only l/k.txt, the second group's 1500 bytes, left the disk; b/one.txt's bytes did not.
    EXPECT_EQ(Settings::cleanedFileSize(), 1500u) << "l/k.txt alone";
    EXPECT_EQ(m_screen->duplicatesBottombar()->deletedSize(), 1500u);
    expectEachGroupKeepsACopy();
}

TEST_F(RemovalRunTest, EmptyingTheResultEndsOnTheCongratulationsScreen) {
    // One group only: removing b/one.txt leaves nothing in the result.
    makeGroups({{"a/one.txt", "b/one.txt"}});
    select({"b/one.txt"});
    SelectedFilesVC* panel = openPanel();
    // Set before the run, so the congratulations add the run's 1000 bytes to it: 700 + 1000 =
    // 1700.
    m_screen->duplicatesBottombar()->setDeletedSize(700);
    panel->removeButton()->click();
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
    EXPECT_EQ(m_container->getAllFilesSize(), 0u);
    CongratulationsVC* congratulations = m_screen->congratulationsController();
    ASSERT_TRUE(congratulations);
    EXPECT_EQ(congratulations->removedSizeInCurrentSession(), 700u + 1000u);
    EXPECT_EQ(Settings::cleanedFileSize(), 1000u);
    // Once the result is empty, the shared manager no longer holds a booked size.
    EXPECT_FALSE(DuplicatesManager::sharedManager().removedSize().has_value())
        << "the result is over: nothing more is booked on it";
    EXPECT_FALSE(sheet(QStringLiteral("notRemovedReport")));
    // Hidden because no chosen copy was found gone.
    EXPECT_TRUE(congratulations->alreadyGoneLabel()->isHidden()) << "nothing was already gone";
    expectEachGroupKeepsACopy();
}

// A run that empties the result shows no report: the congratulations screen itself says that
// chosen copies were already gone, and its cleaned size leaves them out.
TEST_F(RemovalRunTest, CopiesGoneBeforeARunThatEmptiesTheResultAreSaidOnTheCongratulations) {
    makeGroups({{"a/one.txt", "b/one.txt"}, {"k/k.txt", "l/k.txt"}, {"m/m.txt", "n/m.txt"}});
    select({"b/one.txt", "l/k.txt", "n/m.txt"});
    // Two of the three chosen copies are removed from disk beforehand; b/one.txt alone is left for
    // the run.
    ASSERT_TRUE(QFile::remove(QFile::decodeName(path("l/k.txt"))));
    ASSERT_TRUE(QFile::remove(QFile::decodeName(path("n/m.txt"))));
    SelectedFilesVC* panel = openPanel();
    panel->removeButton()->click();
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
    EXPECT_EQ(m_container->getAllFilesSize(), 0u);
    CongratulationsVC* congratulations = m_screen->congratulationsController();
    ASSERT_TRUE(congratulations);
    // The cleaned size leaves out the two copies already gone.
    EXPECT_EQ(congratulations->removedSizeInCurrentSession(), 1000u) << "b/one.txt alone";
    EXPECT_EQ(congratulations->label3()->plainString(),
              FileSize::formatMemoryStringDot1(1000) + QStringLiteral(" cleaned."));
    EXPECT_FALSE(congratulations->alreadyGoneLabel()->isHidden());
    // The count of copies found gone before the run.
    EXPECT_EQ(congratulations->alreadyGoneLabel()->plainString(),
              QStringLiteral("2 copies were already gone before the removal."));
    EXPECT_EQ(Settings::cleanedFileCount(), 1u);
    EXPECT_EQ(Settings::cleanedFileSize(), 1000u);
    EXPECT_FALSE(sheet(QStringLiteral("notRemovedReport")));
    expectEachGroupKeepsACopy();
}

// A permanent run with no panel (the second run after a volume without a Trash, started
// while the panel slides away) that empties the result: the group list's refresh that comes
// after the run shows the congratulations again, with what the run cleaned and the copies
// already gone.
TEST_F(RemovalRunTest, ARunWithoutAPanelThatEmptiesTheResultShowsWhatItCleaned) {
    makeGroups({{"a/one.txt", "b/one.txt"}, {"k/k.txt", "l/k.txt"}});
    select({"b/one.txt", "l/k.txt"});
    // Gone before the run, so the congratulations' label counts one copy.
    ASSERT_TRUE(QFile::remove(QFile::decodeName(path("l/k.txt"))));
    m_screen = std::make_unique<SelectDuplicatesVC>();
    m_screen->resize(1200, 713);
    m_screen->show();
    QApplication::setActiveWindow(m_screen.get());
    // Category -1 shows the group list, which does the refresh after the run.
    m_screen->duplicatesToolbar()->pressButtonForCategoryType(-1);
    ASSERT_TRUE(TestSupport::waitFor([&] { return m_screen->fileListVC(); }));

    // Started directly with no panel, the same screen given for both window arguments; it must
    // return true for a run to begin.
    ASSERT_TRUE(RemovalSession::start({item("b/one.txt"), item("l/k.txt")}, false, nullptr,
                                      m_screen.get(), m_screen.get()));
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
    // The list's queued refresh.
    TestSupport::spinFor(100);
    EXPECT_EQ(m_container->getAllFilesSize(), 0u);
    CongratulationsVC* congratulations = m_screen->congratulationsController();
    ASSERT_TRUE(congratulations);
    EXPECT_EQ(congratulations->removedSizeInCurrentSession(), 1000u);
    EXPECT_EQ(congratulations->label3()->plainString(),
              FileSize::formatMemoryStringDot1(1000) + QStringLiteral(" cleaned."));
    EXPECT_FALSE(congratulations->alreadyGoneLabel()->isHidden());
    EXPECT_EQ(congratulations->alreadyGoneLabel()->plainString(),
              QStringLiteral("1 copy was already gone before the removal."));
    EXPECT_FALSE(exists("b/one.txt"));
    expectEachGroupKeepsACopy();
}

TEST_F(RemovalRunTest, TheRunEndsAndBooksAfterThePanelIsGone) {
    makeGroups({{"a/one.txt", "b/one.txt"}, {"k/k.txt", "l/k.txt"}});
    select({"b/one.txt"});
    QPointer<SelectedFilesVC> panel = openPanel();
    // The run is parked on its one copy until release().
    holdAfter("b/one.txt");
    panel->removeButton()->click();
    ASSERT_TRUE(TestSupport::waitFor([&] { return reachedHold(); }, 20000));
    // The screen, and the panel with it, go while the worker is parked.
    m_screen.reset(); // the results screen and its panel go while the run goes on
    EXPECT_FALSE(panel);
    // Freed after the screen is gone: the run ends and books on its own.
    release();
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
    EXPECT_FALSE(exists("b/one.txt"));
    EXPECT_EQ(Settings::cleanedFileCount(), 1u);
    EXPECT_EQ(Settings::cleanedFileSize(), 1000u);
}

// A copy ticked in the copies table and removed from the review panel leaves the group
// list's badge, the copies table, the preview and the bottom bar in the same refresh; the
// copies left can still be ticked.
TEST_F(RemovalRunTest, ARemovedCopyLeavesEveryViewOfTheCategory) {
    makeGroups(
        {{"p/beach.jpg", "p/beach (1).jpg", "q/beach.jpg", "r/beach.jpg"}, {"k/k.txt", "l/k.txt"}});
    m_screen = std::make_unique<SelectDuplicatesVC>();
    m_screen->resize(1200, 713);
    m_screen->show();
    QApplication::setActiveWindow(m_screen.get());
    // Shows the group list and the copies table for the category.
    m_screen->duplicatesToolbar()->pressButtonForCategoryType(-1);
    ASSERT_TRUE(TestSupport::waitFor([&] { return m_screen->duplicateSelectionVC(); }));
    FileListVC* list = m_screen->fileListVC();
    DuplicateSelectionVC* table = m_screen->duplicateSelectionVC();
    const auto gone = item("p/beach (1).jpg");
    const auto group = gone->getGroup();
    // Selecting the group in the list fills the copies table with its four rows.
    list->selectRowByGroup(group);
    ASSERT_EQ(table->group(), group);
    ASSERT_EQ(table->rows().rowCount(), 4);

    // Focus and tick the copy from the table, as a user would.
    table->selectRowByItem(gone);
    const int row = table->getRowForFileItem(gone->getFileSystemItem());
    // Ticked through the table's own handler, as a click would.
    table->checkboxPressed(row, true);
    ASSERT_TRUE(gone->isSelected());
    QuickLookVC* preview = m_screen->quickLookVC();
    ASSERT_TRUE(TestSupport::waitFor([&] { return !preview->isLoading(); }));
    ASSERT_EQ(preview->path(), path("p/beach (1).jpg"));

    SelectedFilesVC* panel = nullptr;
    m_screen->openSelectedFilesView();
    panel = m_screen->selectedFilesVC();
    ASSERT_TRUE(TestSupport::waitFor([&] { return panel && !panel->animating(); }));
    panel->removeButton()->click();
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
    ASSERT_FALSE(exists("p/beach (1).jpg"));
    // Everything chosen is gone, so the panel closes by itself.
    ASSERT_TRUE(TestSupport::waitFor([&] { return !m_screen->selectedFilesVC(); }));
    // Lets the views' refresh after the run settle before checking them.
    TestSupport::spinFor(30);

    ASSERT_EQ(list->selectedGroup(), group);
    const GroupListEntry* entry = list->rows().entryAt(list->selectedRow());
    ASSERT_TRUE(entry);
    // The group list's row shows three copies left.
    EXPECT_EQ(entry->count, 3u) << "the badge";
    ASSERT_EQ(table->group(), group);
    EXPECT_EQ(table->rows().rowCount(), 3);
    for (const auto& copy : table->duplicates()) {
        EXPECT_NE(copy, gone);
        EXPECT_TRUE(copy->getFileSystemItem());
    }
    for (int r = 0; r < table->rows().rowCount(); ++r) {
        // No row lost its path: each of the three rows still shows a copy.
        EXPECT_FALSE(table->cellConfigurationForRow(r).path.isEmpty()) << "no blank row " << r;
        EXPECT_FALSE(table->cellConfigurationForRow(r).state) << r;
    }
    ASSERT_TRUE(table->selectedFile());
    EXPECT_NE(table->selectedFile()->path(), path("p/beach (1).jpg"));
    EXPECT_TRUE(table->selectedItem()) << "the focused row is one of the copies left";
    ASSERT_TRUE(TestSupport::waitFor([&] { return !preview->isLoading(); }));
    const QByteArray previewed = preview->path();
    // The preview moved to a copy still on disk.
    EXPECT_NE(previewed, path("p/beach (1).jpg"));
    EXPECT_TRUE(QFile::exists(QFile::decodeName(previewed)));
    // Nothing is ticked, so the bottom bar's selection label is hidden.
    EXPECT_FALSE(m_screen->duplicatesBottombar()->selectedFilesLabel()->isVisible());

    // Ticking a copy left works, and its row keeps its path.
    table->checkboxPressed(0, true);
    EXPECT_TRUE(table->duplicates().front()->isSelected());
    TestSupport::spinFor(30);
    EXPECT_TRUE(table->cellConfigurationForRow(0).state);
    EXPECT_EQ(table->rows().rowCount(), 3);
    EXPECT_TRUE(m_screen->duplicatesBottombar()->selectedFilesLabel()->isVisible());
    // The label's size is the container's total for the one ticked copy.
    EXPECT_EQ(m_screen->duplicatesBottombar()->selectedFilesLabel()->text(),
              QStringLiteral("1 file %1 selected")
                  .arg(FileSize::formatMemoryStringDot1(m_container->getRemoveListTotalSize())));
}

// A copy removed while the similar-folders view is on screen leaves the two-folder table.
TEST_F(RemovalRunTest, ARemovedCopyLeavesTheTwoFolderTable) {
    // Three pairs across s/one and s/two make them similar folders with three rows in the table.
    makeGroups({{"s/one/x.jpg", "s/two/x.jpg"},
                {"s/one/y.jpg", "s/two/y.jpg"},
                {"s/one/z.jpg", "s/two/z.jpg"}});
    // Waits until the table shows all three pairs.
    HeapFilesSelectorVC* table = showSimilarsWithPairs(3);
    ASSERT_TRUE(table);
    const auto gone = item("s/two/x.jpg");
    select({"s/two/x.jpg"});

    m_screen->openSelectedFilesView();
    SelectedFilesVC* panel = m_screen->selectedFilesVC();
    ASSERT_TRUE(TestSupport::waitFor([&] { return panel && !panel->animating(); }));
    panel->removeButton()->click();
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
    ASSERT_FALSE(exists("s/two/x.jpg"));
    // The table is rebuilt after the run, so it is fetched again on each poll until its progress
    // count is back at zero and it shows two pairs.
    ASSERT_TRUE(TestSupport::waitFor([&] {
        table = m_screen->heapFilesSelectorVC();
        return table && table->progressStartsCount() == 0 && table->shownHeap() &&
               table->rows().pairCount() == 2;
    })) << (table ? table->rows().pairCount() : -1);
    for (const HeapPairRow& row : table->rows().pairs()) {
        EXPECT_NE(row.left, gone);
        EXPECT_NE(row.right, gone);
    }
}

// While a run goes on, the check boxes of the similar-folder lists look held as the copies
// table's do (dimmed, taking no press) and are free again once it ends; the link to a
// duplicate folder, which only moves the view, is never held.
TEST_F(RemovalRunTest, TheSimilarFolderListsLookHeldDuringTheRun) {
    // The r group is apart from the similar folders: its copy is the one removed and held.
    makeGroups({{"s/one/x.jpg", "s/two/x.jpg"},
                {"s/one/y.jpg", "s/two/y.jpg"},
                {"s/one/z.jpg", "s/two/z.jpg"},
                {"r/a/gone.txt", "r/b/gone.txt"}});
    QPointer<HeapFilesSelectorVC> table = showSimilarsWithPairs(3);
    ASSERT_TRUE(table);
    QPointer<FolderPickerVC> folders = m_screen->folderPickerVC();
    QPointer<HeapsPickerVC> heaps = m_screen->heapsPickerVC();
    ASSERT_TRUE(folders && heaps);
    // The check box of each of the two picker lists.
    const auto pickerBoxes = [&] {
        return std::vector<ButtonWithTrackingArea*>{folders->list()->checkbox(),
                                                    heaps->list()->checkbox()};
    };
    // Each picker's look for its selected row.
    const auto pickerLooks = [&] {
        return std::vector<PickerCheckboxLook>{
            folders->checkboxLookForRow(folders->selectedFolderIndex()),
            heaps->checkboxLookForRow(heaps->selectedHeapIndex())};
    };
    // Every box of the table: each pair row's two and the band's two.
    const auto tableLooks = [&] {
        std::vector<HeapCheckboxRules::Look> looks;
        for (int row = 0; row < table->rows().pairCount(); ++row)
            for (const auto side : {HeapFilesSelectorVC::Left, HeapFilesSelectorVC::Right})
                looks.push_back(table->rowCheckboxLook(row, side));
        looks.push_back(table->headerView()->side(0).look);
        looks.push_back(table->headerView()->side(1).look);
        return looks;
    };
    // Held means disabled and at half opacity. Free means enabled and fully opaque. The picker's
    // action must never be DuplicateFolder, and every table box's look flag must match.
    const auto expectHeld = [&](bool held) {
        for (ButtonWithTrackingArea* box : pickerBoxes()) {
            EXPECT_EQ(box->disabled(), held);
            EXPECT_EQ(ScreenAnimation::alphaValue(box), held ? 0.5 : 1.0);
        }
        for (const PickerCheckboxLook& look : pickerLooks()) {
            EXPECT_NE(look.action, PickerCheckboxAction::DuplicateFolder);
            EXPECT_EQ(look.held, held);
        }
        for (const HeapCheckboxRules::Look& look : tableLooks())
            EXPECT_EQ(look.held, held);
    };
    expectHeld(false);
    // Noted so the run can be shown not to switch the table to another heap.
    const auto shownHeap = table->shownHeap();

    select({"r/b/gone.txt"});
    holdAfter("r/b/");
    m_screen->openSelectedFilesView();
    SelectedFilesVC* panel = m_screen->selectedFilesVC();
    ASSERT_TRUE(TestSupport::waitFor([&] { return panel && !panel->animating(); }));
    panel->removeButton()->click();
    ASSERT_TRUE(TestSupport::waitFor([&] { return reachedHold(); }, 20000));
    ASSERT_TRUE(RemovalSession::current());
    ASSERT_TRUE(folders && heaps && table);
    ASSERT_EQ(table->shownHeap(), shownHeap);
    expectHeld(true);
    // A press of each changes nothing.
    for (ButtonWithTrackingArea* box : pickerBoxes()) {
        const int state = box->state();
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(box->state(), state);
    }
    // Table presses during the run select nothing; only the copy being removed stays ticked.
    table->rowCheckboxPressed(0, HeapFilesSelectorVC::Left);
    table->headerCheckboxPressed(HeapFilesSelectorVC::Right);
    TestSupport::spinFor(20);
    for (const auto& group : m_container->getAllFilesGroups())
        for (const auto& copy : group->getItems())
            EXPECT_EQ(copy->isSelected(), copy == item("r/b/gone.txt"))
                << copy->getFileItemPath().constData();
    expectHeld(true);

    release();
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
    EXPECT_FALSE(exists("r/b/gone.txt"));
    // Views are fetched again on each poll, since the run's refresh can replace them.
    ASSERT_TRUE(TestSupport::waitFor([&] {
        table = m_screen->heapFilesSelectorVC();
        folders = m_screen->folderPickerVC();
        heaps = m_screen->heapsPickerVC();
        // Three pairs again: the r group was not one of the table's pairs.
        return folders && heaps && table && table->shownHeap() && table->rows().pairCount() == 3;
    }));
    expectHeld(false);
    // Free again: the band's box of the second folder selects its copies.
    table->headerCheckboxPressed(HeapFilesSelectorVC::Right);
    EXPECT_TRUE(item("s/two/x.jpg")->isSelected());
}

// Nothing else starts while a run goes on: Back and the view buttons wait for its end.
TEST_F(RemovalRunTest, TheToolbarWaitsForTheEndOfTheRun) {
    // Two groups whose copies under b/ are removed; a and b differ by their own.dat sizes.
    makeGroups({{"a/one.txt", "b/one.txt"}, {"a/two.txt", "b/two.txt"}});
    select({"b/one.txt", "b/two.txt"});
    SelectedFilesVC* panel = openPanel();
    DuplicateToolbarVC* toolbar = m_screen->duplicatesToolbar();
    ASSERT_TRUE(toolbar);
    // All Files is the selected view, the one that must stay selected through the run.
    toolbar->allFilesButton()->click();
    ASSERT_EQ(toolbar->selectedButton(), toolbar->allFilesButton());
    // Counts the notifications sent by Back, to show none goes out during the run.
    int backs = 0;
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("BackToInterimScreen"),
                                                    [&](const Notification&) { ++backs; });

    holdAfter("b/");
    panel->removeButton()->click();
    // The run is held, so the toolbar is checked while it is in progress.
    ASSERT_TRUE(TestSupport::waitFor([&] { return reachedHold(); }, 20000));
    EXPECT_FALSE(toolbar->backButton()->isEnabled());
    EXPECT_TRUE(toolbar->overviewButton()->disabled());
    // Every category button from -1 to 6 is disabled.
    for (int type = -1; type <= 6; ++type)
        EXPECT_TRUE(toolbar->categoryButton(type)->disabled()) << type;
    // Pressed anyway (a key, a menu): nothing happens.
    toolbar->backButtonPressed();
    toolbar->overviewButtonPressed(toolbar->overviewButton());
    // A refresh during the run (the container changed) leaves them disabled.
    toolbar->makeSelectedButton(toolbar->selectedButton());
    TestSupport::spinFor(20);
    EXPECT_FALSE(toolbar->backButton()->isEnabled());
    EXPECT_EQ(backs, 0);
    EXPECT_EQ(toolbar->selectedButton(), toolbar->allFilesButton());

    release();
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
    EXPECT_TRUE(toolbar->backButton()->isEnabled());
    EXPECT_FALSE(toolbar->overviewButton()->disabled());
    EXPECT_FALSE(toolbar->categoryButton(-1)->disabled());
    // After the run, Back sends its notification once.
    toolbar->backButtonPressed();
    EXPECT_EQ(backs, 1);
    // Removed here, since the observer's lambda refers to the local counter.
    NotificationCenter::defaultCenter().removeObserver(this);
    expectEachGroupKeepsACopy();
}

// A disk whose driver stops answering during a run (a FUSE file system the test stalls):
// the panel's main thread never sends it a request, neither while painting nor for the
// run's ticks, and Stop is answered at once. The run ends once the call in flight returns.
TEST(RemovalRunStalledDisk, ThePanelNeverWaitsOnAStalledDiskAndStopIsAnsweredAtOnce) {
    // Runs the disabled child test in its own process with private mounts, where it can mount the
    // stalling disk.
    const TestSupport::ChildTest child =
        TestSupport::runTestWithMounts("RemovalRunTest.DISABLED_StalledDiskChild", {}, {});
    // Skipped when the child could not be run, with its reason.
    if (!child.ran)
        GTEST_SKIP() << child.whyNot.toStdString();
    // The child skips cleanly, exiting 0, when no FUSE file system can be mounted.
    if (child.exitCode == 0 && child.output.contains("[  SKIPPED ]"))
        GTEST_SKIP() << "no FUSE file system can be mounted here";
    EXPECT_EQ(child.exitCode, 0) << child.output.constData();
}

// In a private mount namespace (above).
TEST_F(RemovalRunTest, DISABLED_StalledDiskChild) {
    // Backing store for the stalling disk, mounted on the folder disk under the root.
    QTemporaryDir backing(tempHome() + "/backing-XXXXXX");
    ASSERT_TRUE(backing.isValid());
    const QByteArray backingPath = QFile::encodeName(backing.path());
    ASSERT_EQ(::mkdir(path("disk").constData(), 0755), 0);
    StallingDisk disk(backingPath, path("disk"));
    if (!disk.isMounted())
        GTEST_SKIP() << "no FUSE file system can be mounted here";

    // Copies kept on the home disk, and their copies on the stalling disk, selected.
    scan();
    QList<QList<QByteArray>> pairs;
    for (int i = 0; i < 4; ++i) {
        const QByteArray name = "n" + QByteArray::number(i) + ".txt";
        // Pair i is 1000 + 10·i bytes of 'a' + i, so the four pairs differ from each other.
        const QByteArray contents(1000 + 10 * i, char('a' + i));
        write("keep/" + name, contents);
        // Written through the backing store, so no request goes through the mount.
        ASSERT_TRUE(TestSupport::writeFile(backingPath + "/photos/" + name, contents));
        pairs.append({"keep/" + name, "disk/photos/" + name});
    }
    m_groups = pairs;
    // Scanned again with the copies in place; each pair must form a group of two.
    scan();
    for (const auto& pair : pairs) {
        const auto made = group(pair);
        ASSERT_EQ(made.size(), 2u);
        // The second of each group, the copy on the stalling disk, is selected.
        RemoverFixture::select(made[1]);
    }
    DuplicatesManager::sharedManager().setDuplicateContainer(m_container);
    Settings::setMoveCleanedDuplicatesToTheTrashCan(false);
    Settings::setShowRemovePermanentlyMessage(false);
    SelectedFilesVC* panel = openPanel();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->removeList().size(), 4u);

    // The test body runs on the main thread, so the disk watches that thread's id for requests.
    disk.watch(pid_t(::gettid()));
    disk.stall();
    panel->removeButton()->click();
    // The remover's worker waits in the stalled driver.
    ASSERT_TRUE(TestSupport::waitFor([&] { return disk.held() > 0; }, 20000));
    EXPECT_TRUE(panel->removeIsOn());
    // The window goes on: its ticks, reloads and paints never reach the disk.
    for (int i = 0; i < 5; ++i) {
        // Reloads, button updates and a full grab of the window are repeated while the disk is
        // stalled, to show none of them reaches it.
        panel->reloadTable();
        panel->updateAllButtonsAndLabels();
        EXPECT_FALSE(m_screen->grab().isNull());
        TestSupport::spinFor(60);
    }
    // The highlighted row either exists or none is highlighted; either way the check makes no
    // request to the disk.
    EXPECT_TRUE(panel->isSelectedFileExists() || panel->selectedDuplicateIndex() < 0);
    // Stop is taken at once; the run ends when the one call in flight comes back.
    panel->removeButton()->click();
    // Stop is taken, but the run stays on until the call in flight returns.
    EXPECT_TRUE(panel->removeIsOn());
    // No request from the main thread reached the disk.
    EXPECT_EQ(disk.watchedRequests(), 0) << "the main thread sent the stalled disk a request";
    EXPECT_FALSE(disk.timedOut()) << "the main thread waited on the stalled disk";
    // The stall is still holding the worker when Stop is checked.
    EXPECT_GT(disk.held(), 0) << "the stall held until the test let it go";
    // Lets the call in flight return, so the stopped run can end.
    disk.release();
    ASSERT_TRUE(TestSupport::waitFor(&RemovalRunTest::runEnded, 20000));
    EXPECT_FALSE(panel->removeIsOn());
    EXPECT_EQ(disk.watchedRequests(), 0);
    // Watching 0 stops watching the main thread.
    disk.watch(0);

    // At most the copy in hand went; the stopped run left the rest.
    int removed = 0;
    for (int i = 0; i < 4; ++i)
        removed += int(!exists("disk/photos/n" + QByteArray::number(i) + ".txt"));
    // At most the copy in hand went.
    EXPECT_LE(removed, 1);
    // Cleaned count equals what went, zero or one.
    EXPECT_EQ(Settings::cleanedFileCount(), std::uint64_t(removed));
    expectEachGroupKeepsACopy();
}

} // namespace
