// Selection commands over a large list of groups, through the real window and its menu: a
// command goes on to its end whatever the user views meanwhile, and a review asked for while
// one works waits for it, says so, and then lists exactly the selection the finished commands
// left.
#include "GroupListFixture.h"

#include "Browser/Common/GroupSlices.h"
#include "Browser/Frame/DuplicateBottombarVC.h"
#include "Browser/Frame/DuplicateToolbarVC.h"
#include "Browser/Frame/ReviewWaitNotice.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/GroupList/FileListVC.h"
#include "Browser/Review/SelectedFilesVC.h"
#include "Selection/CopyDatesReader.h"
#include "Shell/WindowController.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/MenuCommand.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace {

// Many picture groups of three copies (nodes only: the copies' dates read as the Epoch) and
// a few document groups, one copy of each selected: a selection outside the pictures that
// the pictures' commands never touch. Each step of a command takes a few groups and each
// slice one step, so that a command over the pictures takes hundreds of slices, on any
// machine: it is still under way when the user's next steps come.
struct ReviewAfterGroupCommandTest : GroupListFixture {
    // More copies than a command reads the dates of on the main thread: Select Any waits for
    // the dates' workers, as on a large result.
    static constexpr int kPictureGroups = 5000;
    static constexpr int kDocumentGroups = 5;
    std::vector<std::shared_ptr<DuplicatesGroup>> pictures;
    std::vector<std::shared_ptr<DuplicateItem>> documentsSelected;
    std::unique_ptr<WindowController> window;

    void SetUp() override {
        GroupListFixture::SetUp();
        static_assert(kPictureGroups * 3 > CopyDatesReader::kFewCopies);
        GroupSlices::setSliceMsForTesting(0);
        GroupSlices::setStepGroupsForTesting(16);
        AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
        Settings::setShowOverlayOverviewScreen(false);
        Settings::setShowOverlayCategoryScreen(false);
        Settings::setShowOverlaySimilarsScreen(false);
        pictures.reserve(kPictureGroups);
        for (int g = 0; g < kPictureGroups; ++g) {
            const QByteArray name = "p" + QByteArray::number(g) + ".jpg";
            auto made = group(QString(), {"A/" + name, "B/" + name, "C/" + name}, 1000 + g);
            ASSERT_TRUE(made);
            pictures.push_back(std::move(made));
        }
        for (int g = 0; g < kDocumentGroups; ++g) {
            const QByteArray name = "d" + QByteArray::number(g) + ".txt";
            auto made = group(QString(), {"D/" + name, "E/" + name}, 500 + g);
            ASSERT_TRUE(made);
            const auto copy = made->getItems().back();
            ASSERT_TRUE(copy->selectItemForced(false));
            documentsSelected.push_back(copy);
        }
        publish();

        window = std::make_unique<WindowController>();
        window->setTerminateHandler([] {});
        window->show();
        window->windowDidLoad();
        QApplication::setActiveWindow(window.get());
        window->showSelectDuplicatesVCFrom(0);
        ASSERT_TRUE(TestSupport::waitFor([&] { return screen() && screen()->resultsViewShown(); }));
        ASSERT_TRUE(choose(MenuCommand::ShowPictures));
        ASSERT_TRUE(TestSupport::waitFor([&] { return screen()->fileListVC() != nullptr; }));
        ASSERT_EQ(screen()->fileListVC()->rows().listedGroups().size(),
                  std::size_t(kPictureGroups));
    }
    void TearDown() override {
        window.reset();
        QApplication::processEvents();
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
        GroupSlices::setSliceMsForTesting(-1);
        GroupSlices::setStepGroupsForTesting(0);
        GroupListFixture::TearDown();
    }

    SelectDuplicatesVC* screen() const { return window->selectDuplicatesController(); }

    // As the user does: opens the item's menu and picks the item; false when it is off.
    bool choose(MenuCommand command) {
        QAction* action = window->menuItem(command);
        EXPECT_TRUE(action) << int(command);
        if (!action)
            return false;
        for (QMenu* menu : window->menuBar()->findChildren<QMenu*>()) {
            if (menu->actions().contains(action))
                window->validateMenu(menu);
        }
        if (!action->isEnabled())
            return false;
        action->trigger();
        return true;
    }

    bool panelListsItsSelection() const {
        const SelectedFilesVC* panel = screen()->selectedFilesVC();
        return panel && panel->hasRemoveList() && !panel->animating();
    }

    // Every picture group's selected count is |count|.
    void expectEveryPicture(std::size_t count, const char* what) const {
        for (const auto& picture : pictures) {
            std::size_t selected = 0;
            for (const auto& item : picture->getItems())
                selected += item->isSelected() ? 1 : 0;
            ASSERT_EQ(selected, count) << what;
        }
    }

    void selectTwoOfEveryPicture() {
        DuplicatesGroup::BeginSelectionGroup();
        for (const auto& picture : pictures) {
            const auto items = picture->getItems();
            for (std::size_t c = 1; c < items.size(); ++c)
                items[c]->selectItemForced(false);
        }
        DuplicatesGroup::EndSelectionGroup();
    }

    static QSet<const DuplicateItem*> asSet(const std::vector<std::shared_ptr<DuplicateItem>>& v) {
        QSet<const DuplicateItem*> set;
        for (const auto& item : v)
            set.insert(item.get());
        return set;
    }
};

enum class Command { SelectAny, DeselectAll };
enum class Way { Menu, BottomBar };

TEST_F(ReviewAfterGroupCommandTest, ReviewAskedDuringACommandListsWhatTheCommandLeaves) {
    for (const Command command : {Command::SelectAny, Command::DeselectAll}) {
        for (const Way way : {Way::Menu, Way::BottomBar}) {
            SCOPED_TRACE(testing::Message()
                         << (command == Command::SelectAny ? "select any" : "deselect all")
                         << (way == Way::Menu ? ", menu" : ", bottom bar"));
            // Select Any starts from no picture selected; Deselect All from two of each.
            if (command == Command::DeselectAll)
                selectTwoOfEveryPicture();
            ASSERT_TRUE(TestSupport::waitFor(
                [&] { return screen()->duplicatesBottombar()->removeButton()->isEnabled(); }));

            ASSERT_TRUE(choose(command == Command::SelectAny ? MenuCommand::SelectAnyCopies
                                                             : MenuCommand::DeselectAllDuplicates));
            ASSERT_TRUE(screen()->groupCommandRunning()) << "the command takes many slices";
            if (way == Way::Menu)
                ASSERT_TRUE(choose(MenuCommand::ShowSelectedDuplicates));
            else
                screen()->duplicatesBottombar()->removeButton()->click();
            // The command goes on to its end; the panel waits for it.
            EXPECT_TRUE(screen()->groupCommandRunning());
            EXPECT_FALSE(screen()->selectedFilesVC());
            EXPECT_TRUE(screen()->reviewWaitsForGroupCommand());

            ASSERT_TRUE(TestSupport::waitFor([&] { return panelListsItsSelection(); }, 60000));
            EXPECT_FALSE(screen()->groupCommandRunning());
            EXPECT_FALSE(screen()->reviewWaitsForGroupCommand());

            // What the finished command leaves: Select Any two copies of every picture group,
            // Deselect All none; the documents' selection untouched either way.
            expectEveryPicture(command == Command::SelectAny ? 2 : 0, "the command ran whole");
            std::vector<std::shared_ptr<DuplicateItem>> expected = documentsSelected;
            for (const auto& picture : pictures)
                for (const auto& item : picture->getItems())
                    if (item->isSelected())
                        expected.push_back(item);
            const auto& listed = screen()->selectedFilesVC()->removeList();
            EXPECT_EQ(listed.size(), expected.size());
            EXPECT_EQ(asSet(listed), asSet(expected));

            screen()->selectedFilesVC()->hideAnimation();
            ASSERT_TRUE(TestSupport::waitFor([&] { return !screen()->selectedFilesVC(); }));
        }
    }
}

// Deselect All, Review and Overview at once: the command goes on without its list, the
// review shows that it waits, over the overview too, and opens once the command has ended
// whole, listing no picture. A command that empties the selection opens no review.
TEST_F(ReviewAfterGroupCommandTest, AReviewWaitingForACommandSaysSoAndOpensOnItsWholeEnd) {
    selectTwoOfEveryPicture();
    ASSERT_TRUE(choose(MenuCommand::DeselectAllDuplicates));
    ASSERT_TRUE(choose(MenuCommand::ShowSelectedDuplicates));
    ASSERT_TRUE(choose(MenuCommand::ShowOverview));
    ReviewWaitNotice* notice = screen()->reviewWaitNotice();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().startsWith(ReviewWaitNotice::waitingText()));
    // The swap ends: the group list goes, its command does not.
    ASSERT_TRUE(TestSupport::waitFor([&] { return !screen()->fileListVC(); }));
    ASSERT_TRUE(screen()->groupCommandRunning());
    EXPECT_TRUE(screen()->reviewWaitsForGroupCommand());
    EXPECT_TRUE(notice->isVisible()) << "in sight over the overview";
    // The notice follows the command.
    ASSERT_TRUE(TestSupport::waitFor([&] { return notice->shownProgress() > 0.2; }, 60000));
    EXPECT_TRUE(screen()->groupCommandRunning());

    ASSERT_TRUE(TestSupport::waitFor([&] { return panelListsItsSelection(); }, 60000));
    EXPECT_FALSE(notice->isVisible());
    expectEveryPicture(0, "deselect all ran whole");
    EXPECT_EQ(asSet(screen()->selectedFilesVC()->removeList()), asSet(documentsSelected))
        << "no picture listed";
    screen()->selectedFilesVC()->hideAnimation();
    ASSERT_TRUE(TestSupport::waitFor([&] { return !screen()->selectedFilesVC(); }));

    // Deselect All in All Files with nothing else selected: the command empties the
    // selection, and the review asked for meanwhile has nothing to list.
    ASSERT_TRUE(choose(MenuCommand::ShowAllFiles));
    ASSERT_TRUE(TestSupport::waitFor([&] { return screen()->fileListVC() != nullptr; }));
    selectTwoOfEveryPicture();
    ASSERT_TRUE(choose(MenuCommand::DeselectAllDuplicates));
    ASSERT_TRUE(choose(MenuCommand::ShowSelectedDuplicates));
    EXPECT_TRUE(notice->isVisible());
    ASSERT_TRUE(TestSupport::waitFor([&] { return !screen()->groupCommandRunning(); }, 60000));
    TestSupport::spinFor(20);
    EXPECT_FALSE(screen()->selectedFilesVC()) << "nothing left to review";
    EXPECT_FALSE(screen()->reviewWaitsForGroupCommand());
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(DuplicatesManager::sharedManager().duplicateContainer()->getItemsCountInRemoveList(),
              0u);
}

// Select Any Copies, then away to the overview, the similar folders and another category
// before it ends: every picture group ends with its copies selected, as if the user had
// stayed. A command given meanwhile in that category waits for the first.
TEST_F(ReviewAfterGroupCommandTest, ACommandGoesOnWhateverTheUserViewsMeanwhile) {
    ASSERT_TRUE(choose(MenuCommand::SelectAnyCopies));
    ASSERT_TRUE(choose(MenuCommand::ShowOverview));
    ASSERT_TRUE(TestSupport::waitFor([&] { return !screen()->fileListVC(); }));
    ASSERT_TRUE(screen()->groupCommandRunning());
    // The similar-folders view, as its toolbar button opens it.
    screen()->heapsPressed();
    ASSERT_EQ(screen()->state(), ResultsFrame::StateSimilars);
    TestSupport::spinFor(5);
    ASSERT_TRUE(choose(MenuCommand::ShowDocuments));
    // The swap has ended: the similar folders' lists are gone.
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return screen()->fileListVC() != nullptr && !screen()->folderPickerVC(); }));
    ASSERT_TRUE(screen()->groupCommandRunning()) << "still under way in another category";
    // Deselect All in Documents, asked for while Select Any still works on the pictures.
    ASSERT_TRUE(choose(MenuCommand::DeselectAllDuplicates));

    ASSERT_TRUE(TestSupport::waitFor([&] { return !screen()->groupCommandRunning(); }, 60000));
    expectEveryPicture(2, "select any ran whole");
    for (const auto& copy : documentsSelected)
        EXPECT_FALSE(copy->isSelected()) << "the documents' command came after";
}

// Review asked for right after Select Any from an empty selection, while the command still
// reads its copies' dates and has selected nothing: the menu and the bottom bar take it.
TEST_F(ReviewAfterGroupCommandTest, AReviewAskedBeforeTheCommandSelectedAnythingIsTaken) {
    for (const Way way : {Way::Menu, Way::BottomBar}) {
        SCOPED_TRACE(way == Way::Menu ? "menu" : "bottom bar");
        for (const auto& copy : documentsSelected)
            copy->deselectItem();
        DuplicatesGroup::BeginSelectionGroup();
        for (const auto& picture : pictures)
            for (const auto& item : picture->getItems())
                item->deselectItem();
        DuplicatesGroup::EndSelectionGroup();
        QApplication::processEvents();
        ASSERT_FALSE(choose(MenuCommand::ShowSelectedDuplicates)) << "nothing to review";

        ASSERT_TRUE(choose(MenuCommand::SelectAnyCopies));
        ASSERT_TRUE(screen()->groupCommandRunning());
        ASSERT_EQ(
            DuplicatesManager::sharedManager().duplicateContainer()->getItemsCountInRemoveList(),
            0u)
            << "nothing selected yet";
        if (way == Way::Menu) {
            ASSERT_TRUE(choose(MenuCommand::ShowSelectedDuplicates));
        } else {
            ASSERT_TRUE(screen()->duplicatesBottombar()->removeButton()->isEnabled());
            screen()->duplicatesBottombar()->removeButton()->click();
        }
        EXPECT_TRUE(screen()->reviewWaitsForGroupCommand());
        EXPECT_TRUE(screen()->reviewWaitNotice()->isVisible());
        ASSERT_TRUE(TestSupport::waitFor([&] { return panelListsItsSelection(); }, 60000));
        expectEveryPicture(2, "select any ran whole");
        EXPECT_EQ(screen()->selectedFilesVC()->removeList().size(), 2u * kPictureGroups);
        screen()->selectedFilesVC()->hideAnimation();
        ASSERT_TRUE(TestSupport::waitFor([&] { return !screen()->selectedFilesVC(); }));
    }
}

} // namespace
