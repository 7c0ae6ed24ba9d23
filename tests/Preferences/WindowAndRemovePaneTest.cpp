/*
 * Tests the preferences window as a whole. Its layout is computed in bottom-up coordinates and
 * flipped into Qt's: an 80-point top band at the top, then the pane after a 3-point gap. It also
 * covers the tab list model, the images the window draws, tab switching, keyboard focus and its
 * ring, the entry points that open a list pane, and the modal sheet. The Remove pane tests use a
 * result of two duplicate groups, x.txt and y.txt, each copied in folders A, B and C. They record
 * which notifications the pane posts and how turning off the removal of all copies deselects whole
 * groups.
 */
#include "PreferencesFixture.h"

#include "ResultFixture.h"

#include "Categories/AppNotification.h"
#include "Preferences/PreferencesAutoSelectView.h"
#include "Preferences/PreferencesExcludeListView.h"
#include "Preferences/PreferencesGeneralView.h"
#include "Preferences/PreferencesMainView.h"
#include "Preferences/PreferencesRemoveView.h"
#include "Preferences/PreferencesWC.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/CommonBlackButton.h"
#include "Toolkit/FocusRing.h"
#include "Toolkit/WhiteTitleButton.h"

#include "Preferences/PrefsListModel.h"
#include "Toolkit/ImageStore.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {

using Main = PreferencesMainView;

// In a 620×446 window the top band spans y 366 to 446 and the pane 0 to 363, leaving a 3-point
// gap. A sheet placed at the window's top, y 446, is moved down 80 to 366, below the band.
TEST(PreferencesGeometryTest, FrameAndSheetsFollowTheTopBand) {
    const QSizeF size(620, 446);
    EXPECT_EQ(Main::topBandRect(size), QRectF(0, 366, 620, 80));
    EXPECT_EQ(Main::topBandEdgeRect(size), QRectF(0, 366, 620, 1));
    EXPECT_EQ(Main::paneFrame(size), QRectF(0, 0, 620, 363));
    // highlightFrame keeps the rectangle's origin and width and only sets the height, here to 64.
    EXPECT_EQ(Main::highlightFrame(QRectF(118, 366, 96, 80), 64), QRectF(118, 366, 96, 64));
    EXPECT_EQ(PreferencesWC::windowWillPositionSheet(QRectF(10, 446, 300, 120)),
              QRectF(10, 366, 300, 120));
    // Flipped for Qt: the band on top, the pane under it with a 3-point gap.
    EXPECT_EQ(Main::flipped(Main::topBandRect(size), 446), QRectF(0, 0, 620, 80));
    EXPECT_EQ(Main::flipped(Main::paneFrame(size), 446), QRectF(0, 83, 620, 363));
}

struct PreferencesWindowTest : PreferencesFixture {};

TEST(PrefsListModelTest, PassesTheModelChecks) {
    PrefsListModel model;
    // Fatal mode aborts on the first model rule the model breaks, including rules broken by the
    // setRows calls below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows({QStringLiteral("Folders"), QStringLiteral("Files")},
                  {QStringLiteral("dark_icon_Folders"), QStringLiteral("dark_icon_Files")});
    EXPECT_EQ(model.data(model.index(1), PrefsListModel::ImageNameRole).toString(),
              QStringLiteral("dark_icon_Files"));
    // Given names only, a row's image role must be invalid or an empty string.
    model.setRows({QString()});
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_FALSE(model.data(model.index(0), PrefsListModel::ImageNameRole).isValid() &&
                 !model.data(model.index(0), PrefsListModel::ImageNameRole).toString().isEmpty());
}

TEST_F(PreferencesWindowTest, EveryPictureItDrawsResolves) {
    // Clearing the record first means the check covers only names this window asks for.
    ImageStore::resetRequestedNames();
    PreferencesWC window;
    window.show();
    window.mainView()->showExcludeListView();
    (void)window.grab();
    const QStringList requested = ImageStore::requestedNames();
    for (const char* expected : {"dark_prefs_tab_select", "dark_icon_Folders", "dark_icon_Files",
                                 "dark_icon_Extensions", "btn_red"})
        EXPECT_TRUE(requested.contains(QLatin1String(expected))) << expected;
    for (const QString& name : requested)
        EXPECT_TRUE(ImageStore::contains(name)) << name.toStdString();
}

TEST_F(PreferencesWindowTest, OpensOnGeneralAndTabsSwitchAndReloadTheirPane) {
    PreferencesWC window;
    window.show();
    Main* view = window.mainView();
    EXPECT_EQ(view->currentView(), view->generalView());
    // Matches the flipped pane frame from the geometry test: the pane sits 83 points down, under
    // the band.
    EXPECT_EQ(view->generalView()->geometry(), QRect(0, 83, 620, 363));
    EXPECT_EQ(view->selectedButtonBg()->x(), view->generalButton()->x());
    EXPECT_EQ(window.closeButton()->mainImage(), QStringLiteral("btn_red"));
    EXPECT_EQ(window.closeButton()->hoveredImage(), QStringLiteral("btn_red_select"));

    view->skipListButton()->click();
    EXPECT_EQ(view->currentView(), view->excludeListView());
    EXPECT_FALSE(view->generalView()->isVisible());
    EXPECT_EQ(view->selectedButtonBg()->x(), view->skipListButton()->x());

    // The tab of the pane already shown reloads it all the same.
    Settings::setExcludeFolders({QStringLiteral("/elsewhere")});
    // Clicking the tab already shown reloads its pane from Settings, so the new folder appears,
    // followed by the empty row.
    view->skipListButton()->click();
    EXPECT_EQ(view->currentView(), view->excludeListView());
    EXPECT_EQ(view->excludeListView()->shownList(),
              (QStringList{QStringLiteral("/elsewhere"), QString()}));
}

TEST_F(PreferencesWindowTest, TheKeysPressTheFocusedButtonAndNoRingOutlivesItsFocus) {
    PreferencesWC window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Main* view = window.mainView();
    // Gives the widget the visible focus ring surrounds, or null when no ring is shown.
    const auto ringed = []() -> QWidget* {
        const FocusRing* ring = FocusRing::ring();
        return ring && ring->isVisible() ? ring->target() : nullptr;
    };
    // If the target already has focus but no ring, one Tab moves the focus away, so the tabbing
    // back draws the ring. At most 30 Tabs are tried. Events are processed before the check so the
    // ring has followed the focus.
    const auto tabTo = [&](QWidget* target) {
        if (target->hasFocus() && ringed() != target)
            QTest::keyClick(target, Qt::Key_Tab);
        for (int i = 0; i < 30 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        return QApplication::focusWidget() == target && ringed() == target;
    };

    // A check box of the General pane: Space and Return each tick or untick it.
    CommonBlackButton* hidden = view->generalView()->scanInHiddenFoldersButton();
    ASSERT_TRUE(tabTo(hidden));
    const int before = hidden->state();
    // Space flips the check box and Return flips it back, so the state ends where it began.
    QTest::keyClick(hidden, Qt::Key_Space);
    EXPECT_NE(hidden->state(), before);
    QTest::keyClick(hidden, Qt::Key_Return);
    EXPECT_EQ(hidden->state(), before);

    // A click on another tab hides the pane that had the focus: no ring is left anywhere,
    // neither where the check box was nor around the control the focus fell to.
    QTest::mouseClick(view->removeButton(), Qt::LeftButton);
    EXPECT_EQ(view->currentView(), view->removeView());
    // Checked both at once and after pending events, so a ring drawn later also fails.
    EXPECT_EQ(ringed(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(ringed(), nullptr);

    // The tabs: Return and Space on a focused tab show its pane.
    ASSERT_TRUE(tabTo(view->skipListButton()));
    QTest::keyClick(view->skipListButton(), Qt::Key_Return);
    EXPECT_EQ(view->currentView(), view->excludeListView());
    ASSERT_TRUE(tabTo(view->autoSelectButton()));
    QTest::keyClick(view->autoSelectButton(), Qt::Key_Space);
    EXPECT_EQ(view->currentView(), view->autoSelectView());
    EXPECT_EQ(ringed(), view->autoSelectButton());
}

TEST_F(PreferencesWindowTest, EntryPointsJumpToTheirListPane) {
    PreferencesWC window;
    window.show();
    // true adds to the list itself, unlike the false used for Never Select in the auto-select
    // tests. The window switches to the skip list pane and its tab, and the folder is appended
    // last.
    window.addFolderToSkipList(true, QStringLiteral("/skip/me"));
    EXPECT_EQ(window.mainView()->currentView(), window.mainView()->excludeListView());
    EXPECT_EQ(window.mainView()->selectedButtonBg()->x(), window.mainView()->skipListButton()->x());
    EXPECT_EQ(Settings::excludeFolders().last(), QStringLiteral("/skip/me"));

    window.addFolderToAlwaysSelectList(true, QStringLiteral("/always/me"));
    EXPECT_EQ(window.mainView()->currentView(), window.mainView()->autoSelectView());
    EXPECT_EQ(Settings::autoAlwaysSelectFolders().last(), QStringLiteral("/always/me"));
}

TEST_F(PreferencesWindowTest, TheSheetComesUpModalAndItsCloseButtonEndsIt) {
    QPointer<PreferencesWC> sheet = PreferencesWC::beginSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(sheet->windowFlags().testFlag(Qt::FramelessWindowHint));
    sheet->closeButton()->click();
    // The QPointer turns null only when the window object is deleted; waitFor keeps polling until
    // then.
    EXPECT_TRUE(TestSupport::waitFor([&] { return !sheet; }));
}

// Two text groups in folders A, B and C.
struct RemovePaneTest : ResultFixture {
    // ax, bx and cx are the three 100-byte x.txt copies and form one group; the y.txt copies form
    // the other. posted collects the names of the observed notifications.
    FileSystemItem *ax = nullptr, *bx = nullptr, *cx = nullptr;
    FileSystemItem *ay = nullptr, *by = nullptr, *cy = nullptr;
    QStringList posted;

    void SetUp() override {
        ResultFixture::SetUp();
        // Each test starts with the three Remove pane keys unset, so checks can tell whether
        // showing the pane stored any of them.
        for (const char* key :
             {Settings::Key::moveCleanedDuplicatesToTheTrashCan,
              Settings::Key::allowRemovingAllDuplicateCopies, Settings::Key::removeEmptyFolders})
            UserDefaults::standardUserDefaults().removeObject(QLatin1String(key));
        auto* a = folder(root, "A");
        auto* b = folder(root, "B");
        auto* c = folder(root, "C");
        ax = file(a, "x.txt", 100);
        bx = file(b, "x.txt", 100);
        cx = file(c, "x.txt", 100);
        ay = file(a, "y.txt", 70, 'y');
        by = file(b, "y.txt", 70, 'y');
        cy = file(c, "y.txt", 70, 'y');
        root->calctotalsize();
        ASSERT_TRUE(container->addGroupWithItems({ax, bx, cx}));
        ASSERT_TRUE(container->addGroupWithItems({ay, by, cy}));
        container->saveRoots({root});
        // The panes read the result through the shared manager.
        DuplicatesManager::sharedManager().setDuplicateContainer(container);
        // Both observers are keyed by &posted, so TearDown removes them with a single call.
        for (const QString& name :
             {AppNotification::DuplicateItemSelectionChangedNotificationName(),
              AppNotification::RemoveToTrashSettingChangedNotificationName()})
            NotificationCenter::defaultCenter().addObserver(
                &posted, name, [this](const Notification& note) { posted << note.name; });
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(&posted);
        // Leaves the allowance off for whatever runs next.
        Settings::setAllowRemovingAllDuplicateCopies(false);
        ResultFixture::TearDown();
    }
};

TEST_F(RemovePaneTest, ShowingThePanePostsBothNotificationsAndStoresNothing) {
    PreferencesWC window;
    window.show();
    // Posts from opening the window are let through and cleared, so only the pane's own posts are
    // counted.
    TestSupport::spinFor(10);
    posted.clear();
    window.mainView()->showRemoveView();
    EXPECT_EQ(posted,
              (QStringList{AppNotification::DuplicateItemSelectionChangedNotificationName(),
                           AppNotification::RemoveToTrashSettingChangedNotificationName()}));
    EXPECT_FALSE(UserDefaults::standardUserDefaults().contains(
        QLatin1String(Settings::Key::moveCleanedDuplicatesToTheTrashCan)));

    PreferencesRemoveView* pane = window.mainView()->removeView();
    // State 0 means not removed permanently, and the check after the click shows this matches
    // moving to the Trash by default.
    EXPECT_EQ(pane->removeDuplicatesPermanentlyButton()->state(), 0);
    posted.clear();
    pane->removeDuplicatesPermanentlyButton()->click();
    EXPECT_FALSE(Settings::moveCleanedDuplicatesToTheTrashCan());
    // Changing the removal mode posts only the Trash setting change, not a selection change.
    EXPECT_EQ(posted, QStringList{AppNotification::RemoveToTrashSettingChangedNotificationName()});
    pane->removeEmptyFoldersButton()->click();
    EXPECT_TRUE(Settings::removeEmptyFolders());
}

TEST_F(RemovePaneTest, TurningTheAllowanceOffDeselectsFullySelectedGroupsInOneBatch) {
    Settings::setAllowRemovingAllDuplicateCopies(true);
    // All three x copies are selected, which is possible only with the allowance on; two of the
    // three y copies are selected.
    for (FileSystemItem* node : {ax, bx, cx, ay, by})
        ASSERT_TRUE(copyOf(node)->selectItemForced(true));
    PreferencesWC window;
    window.show();
    window.mainView()->showRemoveView();
    PreferencesRemoveView* pane = window.mainView()->removeView();
    ASSERT_EQ(pane->allowRemoveAllCopiesButton()->state(), 1);
    TestSupport::spinFor(10);
    const int postsBefore = selectionPosts;

    pane->allowRemoveAllCopiesButton()->click();
    TestSupport::spinFor(10);
    EXPECT_FALSE(Settings::allowRemovingAllDuplicateCopies());
    for (FileSystemItem* node : {ax, bx, cx})
        EXPECT_FALSE(copyOf(node)->isSelected());
    EXPECT_TRUE(copyOf(ay)->isSelected());
    EXPECT_TRUE(copyOf(by)->isSelected());
    // Only the fully selected x group is cleared; the y group keeps its two selected copies.
    EXPECT_FALSE(copyOf(cy)->isSelected());
    // One post for the setting, one for the whole deselection.
    EXPECT_EQ(selectionPosts - postsBefore, 2);
}

TEST_F(RemovePaneTest, WithoutAResultTurningTheAllowanceOffStillStoresAndPosts) {
    // Without a result there is nothing to deselect, yet the setting is still stored and a
    // selection change is still posted.
    DuplicatesManager::sharedManager().setDuplicateContainer(nullptr);
    Settings::setAllowRemovingAllDuplicateCopies(true);
    PreferencesWC window;
    window.mainView()->showRemoveView();
    posted.clear();
    window.mainView()->removeView()->allowRemoveAllCopiesButton()->click();
    EXPECT_FALSE(Settings::allowRemovingAllDuplicateCopies());
    EXPECT_EQ(posted,
              QStringList{AppNotification::DuplicateItemSelectionChangedNotificationName()});
}

} // namespace
