// The review panel and the questions that delete, worked by the keyboard over real files:
// Return and Space press the focused button and nothing else, so a removal starts only from
// Remove (or the OK of its question), and no focus ring is left behind by a run.
#include "../../Removal/RemoverFixture.h"
#include "ScanResultListener.h"

#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/Review/RemovalSession.h"
#include "Browser/Review/SelectedFilesVC.h"
#include "Categories/Settings.h"
#include "Results/DuplicatesManager.h"
#include "Scanner/FoldersScanner.h"
#include "Screens/CongratulationsVC.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/BlueTitleButton.h"
#include "Toolkit/FocusRing.h"
#include "Toolkit/TableViewWithArrowHandling.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

// Drives the review panel and its questions by keyboard over files on disk, with every removal
// routed through the recording file manager m_files. Each test scans real groups, selects copies,
// opens a fresh screen with its panel, then presses keys and checks both the files on disk and the
// attempts m_files recorded.
class RemovalKeysTest : public RemoverFixture {
protected:
    void SetUp() override {
        RemoverFixture::SetUp();
        AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
        // The baseline each test starts from: copies go to the Trash, both delete-for-good
        // questions are shown, emptied folders stay, and the last copy of a group cannot be
        // removed.
        Settings::setMoveCleanedDuplicatesToTheTrashCan(true);
        Settings::setShowRemovePermanentlyMessage(true);
        Settings::setShowRemovePermanentlyItemsOnRemoteDisksMessage(true);
        Settings::setRemoveEmptyFolders(false);
        Settings::setAllowRemovingAllDuplicateCopies(false);
        // The factory captures this, so every removal session removes through m_files. That is
        // what lets expectNothingRemoved read its attempts.
        RemovalSession::setRemoverFactory([this] { return DuplicatesRemover::create(m_files); });
    }
    void TearDown() override {
        // A run still going must end, here within 20000 ms, before the screen is destroyed and the
        // factory is cleared below.
        ASSERT_TRUE(TestSupport::waitFor([] { return !RemovalSession::current(); }, 20000));
        m_screen.reset();
        // Flushes the widgets that destroying the screen queued with deleteLater, before the
        // container they may refer to is dropped.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RemovalSession::setRemoverFactory({});
        DuplicatesManager::sharedManager().setDuplicateContainer(nullptr);
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
    }

    // Two groups of copies, scanned for real.
    void makeGroups() {
        // Three copies of 1000 bytes (x) and two of 1500 bytes (y) make the two groups. The
        // own.dat files are 1, 2 and 3 bytes, so no two of them match.
        write("a/x.txt", QByteArray(1000, 'x'));
        write("b/x.txt", QByteArray(1000, 'x'));
        write("c/x.txt", QByteArray(1000, 'x'));
        write("a/y.txt", QByteArray(1500, 'y'));
        write("b/y.txt", QByteArray(1500, 'y'));
        write("a/own.dat", "1");
        write("b/own.dat", "22");
        write("c/own.dat", "333");
        waitPastTheFileClockTick();
        auto listener = std::make_shared<ScanResultListener>();
        auto scanner = FoldersScanner::create({m_root}, listener);
        scanner->startScanAndUseMinimalFileSize(1);
        // The scan reports once, within 30000 ms. Its container becomes the shared result that the
        // panel builds its remove list from.
        ASSERT_TRUE(TestSupport::waitFor([&] { return listener->told == 1; }, 30000));
        m_container = listener->container;
        ASSERT_TRUE(m_container);
        DuplicatesManager::sharedManager().setDuplicateContainer(m_container);
    }
    // Selects |relatives| alone.
    void select(const QList<QByteArray>& relatives) {
        // Every copy is deselected first, so only |relatives| end up in the remove list, each
        // through the first node found for its path.
        for (const auto& group : m_container->getAllFilesGroups())
            for (const auto& copy : group->getItems())
                copy->deselectItem();
        for (const QByteArray& relative : relatives) {
            const auto nodes = m_container->findSystemItemWithPath(path(relative));
            ASSERT_FALSE(nodes.isEmpty()) << relative.constData();
            ASSERT_TRUE(nodes.front()->getDuplicateItem()->selectItemForced(false));
        }
    }
    // Each call builds a new screen, which destroys the one before it along with its panel. The
    // window is made active so that key clicks reach it.
    SelectedFilesVC* openPanel() {
        m_screen = std::make_unique<SelectDuplicatesVC>();
        m_screen->resize(1100, 700);
        m_screen->show();
        QApplication::setActiveWindow(m_screen.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_screen.get()));
        m_screen->openSelectedFilesView();
        // A QPointer, so the wait sees null if the panel goes away. The caller may get null back
        // if no panel came.
        QPointer<SelectedFilesVC> panel = m_screen->selectedFilesVC();
        EXPECT_TRUE(TestSupport::waitFor([&] { return panel && !panel->animating(); }));
        return panel;
    }
    // Tab round the panel, as the user does, until |target| has the focus and the ring.
    static void tabTo(QWidget* target) {
        // The focus back on it after a question, without its ring, goes round once.
        if (QApplication::focusWidget() == target &&
            (!FocusRing::ring() || FocusRing::ring()->target() != target))
            QTest::keyClick(target, Qt::Key_Tab);
        // At most ten Tabs, enough to go round the panel's controls. The ring must then sit on
        // |target|, since Return and Space are meant for a button shown as focused.
        for (int i = 0; i < 10 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), target);
        ASSERT_TRUE(FocusRing::ring());
        ASSERT_EQ(FocusRing::ring()->target(), target);
    }
    // Only a visible box with that object name counts, so a hidden box of the same name left over
    // from an earlier question is skipped.
    QMessageBox* sheet(const QString& name) const {
        for (QMessageBox* box : m_screen->findChildren<QMessageBox*>(name))
            if (box->isVisible())
                return box;
        return nullptr;
    }
    // Nothing was removed or asked for: no run, no attempt on any file, every file in place.
    void expectNothingRemoved(const std::string& what) const {
        EXPECT_FALSE(RemovalSession::current()) << what;
        EXPECT_TRUE(m_files.attempts().empty()) << what;
        // Only the five copies are checked; the own.dat files never take part in any removal.
        for (const QByteArray relative : {"a/x.txt", "b/x.txt", "c/x.txt", "a/y.txt", "b/y.txt"})
            EXPECT_TRUE(exists(relative)) << what << ": " << relative.constData();
    }
    bool selectedCount(std::uint64_t count) const {
        return m_container->getItemsCountInRemoveList() == count;
    }
    // The ring, if any, is around the control that has its window's focus now.
    static void expectNoRingLeftBehind() {
        const FocusRing* ring = FocusRing::ring();
        // No ring, or a hidden one, passes. A visible ring must sit on a visible control that
        // holds its window's focus.
        if (!ring || !ring->isVisible())
            return;
        QWidget* target = ring->target();
        ASSERT_TRUE(target);
        EXPECT_TRUE(target->isVisible());
        EXPECT_EQ(target->window()->focusWidget(), target);
    }

    RecordingFileManager m_files;
    std::unique_ptr<SelectDuplicatesVC> m_screen;
};

TEST_F(RemovalKeysTest, ReturnAndSpaceDoWhatTheFocusedButtonDoesAndOnlyRemoveRemoves) {
    makeGroups();
    struct Case {
        const char* name;
        std::function<QWidget*(SelectedFilesVC&)> button;
        std::function<bool(SelectDuplicatesVC&, SelectedFilesVC*)> done;
    };
    // Each case pairs a panel button with the sign that it acted: the sort menu shows, the count
    // drops to 0, the count returns to 3, or the panel is gone.
    const Case cases[] = {
        {"Sort by", [](SelectedFilesVC& p) { return p.sortByButton(); },
         [](SelectDuplicatesVC&, SelectedFilesVC* p) { return p && p->sortMenu()->isVisible(); }},
        {"Deselect All", [](SelectedFilesVC& p) { return p.deselectButton(); },
         [this](SelectDuplicatesVC&, SelectedFilesVC*) { return selectedCount(0); }},
        {"Select All", [](SelectedFilesVC& p) { return p.selectButton(); },
         [this](SelectDuplicatesVC&, SelectedFilesVC*) { return selectedCount(3); }},
        {"Cancel", [](SelectedFilesVC& p) { return p.cancelButton(); },
         [](SelectDuplicatesVC& screen, SelectedFilesVC*) { return !screen.selectedFilesVC(); }},
    };
    // Two modes × two keys × four buttons gives 16 rounds. Each round reselects the same three
    // copies and opens a fresh panel.
    for (bool permanently : {false, true}) {
        Settings::setMoveCleanedDuplicatesToTheTrashCan(!permanently);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            for (const Case& c : cases) {
                const std::string what = std::string(c.name) + (permanently ? " permanent" : "") +
                                         (key == Qt::Key_Return ? " Return" : " Space");
                SCOPED_TRACE(what);
                select({"b/x.txt", "c/x.txt", "b/y.txt"});
                QPointer<SelectedFilesVC> panel = openPanel();
                ASSERT_TRUE(panel);
                // One row unticked, so that Select All has something to do.
                panel->checkboxPressed(0);
                ASSERT_TRUE(selectedCount(2));
                ASSERT_TRUE(
                    TestSupport::waitFor([&] { return !panel->selectButton()->disabled(); }));
                QWidget* button = c.button(*panel);
                tabTo(button);
                QTest::keyClick(button, key);
                EXPECT_TRUE(TestSupport::waitFor([&] { return c.done(*m_screen, panel); })) << what;
                // Even when deleting for good, none of these buttons may raise the delete-for-good
                // question.
                EXPECT_FALSE(sheet(QStringLiteral("removePermanentlyConfirmation"))) << what;
                TestSupport::spinFor(20);
                expectNothingRemoved(what);
                // After Cancel the panel has gone and the QPointer is null. Otherwise the menu
                // that Sort by may have opened is closed before the next round.
                if (panel)
                    panel->sortMenu()->close();
            }
        }
    }

    // Return that reaches the panel from its list, or from a button the focus came to
    // unseen (no ring: the mouse was used last), removes nothing either.
    Settings::setMoveCleanedDuplicatesToTheTrashCan(true);
    select({"b/x.txt", "c/x.txt", "b/y.txt"});
    SelectedFilesVC* panel = openPanel();
    // Return pressed in the list after moving down a row must not start a removal.
    QTest::keyClick(panel->tableViewSelectedFiles(), Qt::Key_Down);
    QTest::keyClick(panel->tableViewSelectedFiles(), Qt::Key_Return);
    // A mouse click followed by a focus change with no key reason leaves Cancel focused but drawn
    // without its ring, so Return on it must be ignored.
    QTest::mouseClick(panel->tableViewSelectedFiles()->viewport(), Qt::LeftButton);
    panel->cancelButton()->setFocus(Qt::OtherFocusReason);
    ASSERT_FALSE(panel->cancelButton()->showsFocus());
    QTest::keyClick(panel->cancelButton(), Qt::Key_Return);
    TestSupport::spinFor(20);
    expectNothingRemoved("Return in the list and on an unseen Cancel");
    // The ignored Return on Cancel also leaves the same panel open.
    ASSERT_EQ(m_screen->selectedFilesVC(), panel);

    // The controls: Return, then Space, on Remove itself removes.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        // The Return round removes all three selected copies. The Space round then removes the one
        // y copy written back.
        tabTo(panel->removeButton());
        QTest::keyClick(panel->removeButton(), key);
        ASSERT_TRUE(TestSupport::waitFor([] { return !RemovalSession::current(); }, 20000));
        EXPECT_FALSE(m_files.attempts().empty());
        if (key == Qt::Key_Return) {
            EXPECT_FALSE(exists("b/x.txt"));
            EXPECT_FALSE(exists("c/x.txt"));
            EXPECT_FALSE(exists("b/y.txt"));
            // Put one copy back for the Space round.
            write("b/y.txt", QByteArray(1500, 'y'));
            makeGroups();
            select({"b/y.txt"});
            panel = openPanel();
            ASSERT_TRUE(panel);
        } else {
            EXPECT_FALSE(exists("b/y.txt"));
        }
    }
    // Only the non-a copies were ever selected, so each group kept the copy that stays.
    EXPECT_TRUE(exists("a/x.txt"));
    EXPECT_TRUE(exists("a/y.txt"));
}

TEST_F(RemovalKeysTest, AQuestionThatDeletesForGoodDefaultsToCancelAndEscapeAnswersIt) {
    makeGroups();
    // In delete-for-good mode, Remove raises a question first instead of removing at once.
    Settings::setMoveCleanedDuplicatesToTheTrashCan(false);
    select({"b/x.txt"});
    SelectedFilesVC* panel = openPanel();
    const auto ask = [&] {
        tabTo(panel->removeButton());
        QTest::keyClick(panel->removeButton(), Qt::Key_Return);
        return sheet(QStringLiteral("removePermanentlyConfirmation"));
    };
    // Return and Space press the focused Cancel, and Escape answers the box with Cancel. In none
    // of the three cases may anything be removed.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
        QPointer<QMessageBox> box = ask();
        ASSERT_TRUE(box);
        QAbstractButton* cancel = box->button(QMessageBox::Cancel);
        EXPECT_EQ(box->defaultButton(), cancel);
        EXPECT_EQ(box->escapeButton(), cancel);
        EXPECT_EQ(box->focusWidget(), cancel) << "the keys start on Cancel";
        QTest::keyClick(box->focusWidget(), key);
        EXPECT_TRUE(TestSupport::waitFor([&] { return !box || !box->isVisible(); })) << key;
        TestSupport::spinFor(20);
        expectNothingRemoved("key " + std::to_string(key));
        // The box took the activation, so it is handed back to the screen; the next tabTo's keys
        // then reach the panel.
        QApplication::setActiveWindow(m_screen.get());
    }
    // The control: Space on OK, reached by Tab, deletes.
    QPointer<QMessageBox> box = ask();
    ASSERT_TRUE(box);
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    // Up to six Tabs move the focus from Cancel to OK within the box.
    for (int i = 0; i < 6 && box->focusWidget() != ok; ++i)
        QTest::keyClick(box->focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(box->focusWidget(), ok);
    QTest::keyClick(ok, Qt::Key_Space);
    ASSERT_TRUE(TestSupport::waitFor([] { return !RemovalSession::current(); }, 20000));
    EXPECT_FALSE(exists("b/x.txt"));
    EXPECT_TRUE(exists("a/x.txt"));
}

TEST_F(RemovalKeysTest, TheQuestionAboutAVolumeWithoutATrashDefaultsToCancel) {
    makeGroups();
    // Files under b/ are treated as having no Trash, so moving b/x.txt to the Trash leads to the
    // remote-disk question.
    m_files.noTrashPrefix = path("b/");
    select({"b/x.txt"});
    SelectedFilesVC* panel = openPanel();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        tabTo(panel->removeButton());
        QTest::keyClick(panel->removeButton(), Qt::Key_Return);
        // The run ends first, and only then is the question about the volume without a Trash
        // waited for.
        ASSERT_TRUE(TestSupport::waitFor([] { return !RemovalSession::current(); }, 20000));
        QPointer<QMessageBox> box;
        ASSERT_TRUE(TestSupport::waitFor(
            [&] { return (box = sheet(QStringLiteral("removeFromRemoteDisksConfirmation"))); }));
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
        // Falls back to the box itself when none of its buttons holds the focus.
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box.data(), key);
        EXPECT_TRUE(TestSupport::waitFor([&] { return !box || !box->isVisible(); })) << key;
        TestSupport::spinFor(20);
        EXPECT_FALSE(RemovalSession::current());
        // Neither key removes the copy, although the setting is to use the Trash.
        EXPECT_TRUE(exists("b/x.txt")) << key;
        QApplication::setActiveWindow(m_screen.get());
    }
}

TEST_F(RemovalKeysTest, ARunByKeyboardLeavesNoRingBehind) {
    // A run that empties the result (the congratulations screen comes), then one that
    // leaves duplicates (the emptied panel slides out), to the Trash and deleted for good.
    for (bool permanently : {false, true}) {
        // Four rounds in all: Trash and for good, each with a run that empties the result and one
        // that leaves duplicates.
        for (bool emptiesResult : {true, false}) {
            Settings::setMoveCleanedDuplicatesToTheTrashCan(!permanently);
            // With the question off, a delete-for-good run starts straight from Return on Remove.
            Settings::setShowRemovePermanentlyMessage(false);
            // Copies removed in the round before are written back with their group's content
            // before the rescan.
            for (const QByteArray relative : {"b/x.txt", "c/x.txt", "b/y.txt"})
                write(relative, QByteArray(relative.endsWith("x.txt") ? 1000 : 1500,
                                           relative.endsWith("x.txt") ? 'x' : 'y'));
            makeGroups();
            // Selecting b/x, c/x and b/y leaves each group one copy, so no duplicates remain.
            // Selecting b/x alone keeps both groups.
            if (emptiesResult)
                select({"b/x.txt", "c/x.txt", "b/y.txt"});
            else
                select({"b/x.txt"});
            SelectedFilesVC* panel = openPanel();
            tabTo(panel->removeButton());
            QTest::keyClick(panel->removeButton(), Qt::Key_Return);
            ASSERT_TRUE(TestSupport::waitFor([] { return !RemovalSession::current(); }, 20000));
            ASSERT_TRUE(TestSupport::waitFor([&] {
                return emptiesResult ? m_screen->congratulationsController() != nullptr
                                     : !m_screen->selectedFilesVC();
            }));
            // Gives focus and ring time to settle on the screen that follows before the ring is
            // checked.
            TestSupport::spinFor(50);
            EXPECT_FALSE(exists("b/x.txt"));
            expectNoRingLeftBehind();
        }
    }
}

} // namespace
