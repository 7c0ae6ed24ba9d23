// The review panel asked for while a selection command still works through a large list of
// groups: it opens once the command has ended and lists exactly the selection the command
// left, whether asked for from the main menu or from the bottom bar.
#include "GroupListFixture.h"

#include "Browser/Common/GroupSlices.h"
#include "Browser/Frame/DuplicateBottombarVC.h"
#include "Browser/Frame/DuplicateToolbarVC.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/GroupList/FileListVC.h"
#include "Browser/Review/SelectedFilesVC.h"
#include "Selection/CopyDatesReader.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/MenuCommand.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QApplication>
#include <QSet>

namespace {

// Many picture groups of three copies (nodes only: the copies' dates read as the Epoch) and
// a few document groups, one copy of each selected: a selection outside the pictures that
// the pictures' commands never touch. Each slice of a command takes one step, so that a
// command over the pictures is still under way when Review is asked for, on any machine.
struct ReviewAfterGroupCommandTest : GroupListFixture {
    // More copies than a command reads the dates of on the main thread: Select Any waits for
    // the dates' workers, as on a large result.
    static constexpr int kPictureGroups = 5000;
    static constexpr int kDocumentGroups = 5;
    std::vector<std::shared_ptr<DuplicatesGroup>> pictures;
    std::vector<std::shared_ptr<DuplicateItem>> documentsSelected;
    std::unique_ptr<SelectDuplicatesVC> screen;

    void SetUp() override {
        GroupListFixture::SetUp();
        static_assert(kPictureGroups * 3 > CopyDatesReader::kFewCopies);
        GroupSlices::setSliceMsForTesting(0);
        AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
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

        screen = std::make_unique<SelectDuplicatesVC>();
        screen->setScannedFolders({QStringLiteral("/scanned")});
        screen->resize(1200, 713);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        screen->pressOverviewButton();
        screen->duplicatesToolbar()->pressButtonForCategoryType(DuplicatesCategoryTypeImage);
        ASSERT_TRUE(TestSupport::waitFor([&] { return screen->fileListVC() != nullptr; }));
        ASSERT_EQ(screen->fileListVC()->rows().listedGroups().size(), std::size_t(kPictureGroups));
    }
    void TearDown() override {
        screen.reset();
        QApplication::processEvents();
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
        GroupSlices::setSliceMsForTesting(-1);
        GroupListFixture::TearDown();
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
    FileListVC* list = screen->fileListVC();
    for (const Command command : {Command::SelectAny, Command::DeselectAll}) {
        for (const Way way : {Way::Menu, Way::BottomBar}) {
            SCOPED_TRACE(testing::Message()
                         << (command == Command::SelectAny ? "select any" : "deselect all")
                         << (way == Way::Menu ? ", menu" : ", bottom bar"));
            // Select Any starts from no picture selected; Deselect All from two of each.
            DuplicatesGroup::BeginSelectionGroup();
            for (const auto& picture : pictures) {
                const auto items = picture->getItems();
                for (std::size_t c = 0; c < items.size(); ++c) {
                    if (command == Command::DeselectAll && c > 0)
                        items[c]->selectItemForced(false);
                    else
                        items[c]->deselectItem();
                }
            }
            DuplicatesGroup::EndSelectionGroup();
            // The bottom bar has seen the selection (its button is enabled).
            ASSERT_TRUE(TestSupport::waitFor(
                [&] { return screen->duplicatesBottombar()->removeButton()->isEnabled(); }));

            if (command == Command::SelectAny)
                list->selectAny(nullptr);
            else
                list->deselectAll(nullptr);
            ASSERT_TRUE(list->groupCommandRunning()) << "the command takes several slices";
            if (way == Way::Menu)
                screen->performMenuCommand(MenuCommand::ShowSelectedDuplicates);
            else
                screen->duplicatesBottombar()->removeButton()->click();
            // The command goes on to its end; the panel waits for it.
            EXPECT_TRUE(list->groupCommandRunning());
            EXPECT_FALSE(screen->selectedFilesVC());
            EXPECT_TRUE(screen->reviewWaitsForGroupCommand());

            ASSERT_TRUE(TestSupport::waitFor(
                [&] {
                    SelectedFilesVC* panel = screen->selectedFilesVC();
                    return panel && panel->hasRemoveList() && !panel->animating();
                },
                60000));
            EXPECT_FALSE(list->groupCommandRunning());
            EXPECT_FALSE(screen->reviewWaitsForGroupCommand());

            // What the finished command leaves: Select Any two copies of every picture group,
            // Deselect All none; the documents' selection untouched either way.
            std::vector<std::shared_ptr<DuplicateItem>> expected = documentsSelected;
            for (const auto& picture : pictures) {
                const auto items = picture->getItems();
                std::size_t selected = 0;
                for (const auto& item : items) {
                    if (item->isSelected()) {
                        expected.push_back(item);
                        ++selected;
                    }
                }
                ASSERT_EQ(selected, command == Command::SelectAny ? 2u : 0u)
                    << "the command ran to its end";
            }
            const auto& listed = screen->selectedFilesVC()->removeList();
            EXPECT_EQ(listed.size(), expected.size());
            EXPECT_EQ(asSet(listed), asSet(expected));

            screen->selectedFilesVC()->hideAnimation();
            ASSERT_TRUE(TestSupport::waitFor([&] { return !screen->selectedFilesVC(); }));
        }
    }
}

// A command that empties the selection opens no review, as the button and the menu would
// not; one that ends because its list goes (the view swapped away) opens the review asked
// for meanwhile, over the selection as the command left it, and nothing changes it after.
TEST_F(ReviewAfterGroupCommandTest, AReviewWaitingForACommandFollowsItsEnd) {
    FileListVC* list = screen->fileListVC();
    // Deselect All in Pictures with nothing selected elsewhere: the command empties the
    // selection.
    for (const auto& copy : documentsSelected)
        copy->deselectItem();
    DuplicatesGroup::BeginSelectionGroup();
    for (const auto& picture : pictures)
        picture->getItems()[1]->selectItemForced(false);
    DuplicatesGroup::EndSelectionGroup();
    list->deselectAll(nullptr);
    ASSERT_TRUE(list->groupCommandRunning());
    screen->performMenuCommand(MenuCommand::ShowSelectedDuplicates);
    ASSERT_TRUE(screen->reviewWaitsForGroupCommand());
    ASSERT_TRUE(TestSupport::waitFor([&] { return !list->groupCommandRunning(); }, 60000));
    TestSupport::spinFor(20);
    EXPECT_FALSE(screen->selectedFilesVC()) << "nothing left to review";
    EXPECT_FALSE(screen->reviewWaitsForGroupCommand());

    // Select Any, then Review, then away to the overview: the list goes with its command.
    for (const auto& copy : documentsSelected)
        ASSERT_TRUE(copy->selectItemForced(false));
    list->selectAny(nullptr);
    ASSERT_TRUE(list->groupCommandRunning());
    screen->performMenuCommand(MenuCommand::ShowSelectedDuplicates);
    ASSERT_TRUE(screen->reviewWaitsForGroupCommand());
    screen->pressOverviewButton();
    // What the swap does once its fade has ended, here while the command still runs.
    screen->resetSelectedFilesController();
    EXPECT_FALSE(screen->fileListVC());
    ASSERT_TRUE(TestSupport::waitFor(
        [&] {
            SelectedFilesVC* panel = screen->selectedFilesVC();
            return panel && panel->hasRemoveList() && !panel->animating();
        },
        60000));
    TestSupport::spinFor(50);
    // Listed exactly as the stopped command left the selection, and nothing changed since.
    std::vector<std::shared_ptr<DuplicateItem>> selected = documentsSelected;
    for (const auto& picture : pictures)
        for (const auto& item : picture->getItems())
            if (item->isSelected())
                selected.push_back(item);
    EXPECT_EQ(asSet(screen->selectedFilesVC()->removeList()), asSet(selected));
}

} // namespace
