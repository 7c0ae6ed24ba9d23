/*
 * Runs the results screen: it builds the toolbar and bottom bar over drawn backgrounds, plus two
 * split layouts, one for category lists with quick look and selection and one for similar folders,
 * heaps and heap files. It swaps between those layouts and an overview with fades. m_state records
 * the view now chosen, and the deferred callbacks at the end of each fade read it before dropping
 * the controllers of views no longer shown, so a quick switch back keeps them. Child views call
 * back with selections and jumps, and this controller routes them to the sibling panes. The review
 * panel opens in a clip view above every view but the congratulations screen; while a GroupSlices
 * command runs, a request waits behind a ReviewWaitNotice and opens when the command ends whole.
 */
#include "SelectDuplicatesVC.h"

#include "Browser/Common/CategoryStateManager.h"
#include "Browser/Common/GroupSlices.h"
#include "Browser/Copies/DuplicateSelectionVC.h"
#include "Browser/Frame/DuplicateBottombarVC.h"
#include "Browser/Frame/DuplicateToolbarVC.h"
#include "Browser/Frame/ReviewWaitNotice.h"
#include "Browser/Frame/ToolbarView.h"
#include "Browser/GroupList/FileListVC.h"
#include "Browser/Overview/OverviewVC.h"
#include "Browser/Review/SelectedFilesVC.h"
#include "Browser/Similars/FolderPickerVC.h"
#include "Browser/Similars/HeapFilesSelectorVC.h"
#include "Browser/Similars/HeapView.h"
#include "Browser/Similars/HeapsPickerVC.h"
#include "Categories/AppNotification.h"
#include "Categories/Settings.h"
#include "FileTree/FolderSystemItem.h"
#include "Hints/OverlayInfoController.h"
#include "Hints/OverlayInfoView.h"
#include "Platform/KeyEvent.h"
#include "Platform/NotificationCenter.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesHeaps.h"
#include "Results/DuplicatesManager.h"
#include "Results/HeapsFolderData.h"
#include "Results/HeapsGroup.h"
#include "Screens/CongratulationsVC.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/Backgrounds.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/Palette.h"
#include "Toolkit/QLPreviewViewMod.h"
#include "Toolkit/QuickLookVC.h"
#include "Toolkit/ScreenAnimation.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QEvent>
#include <QLabel>
#include <QResizeEvent>

#include <utility>

namespace {

constexpr int kEscapeKey = 53;
// The review panel comes down just below the toolbar's row of pills, which stays in
// sight and whole while the panel is open.
constexpr int kReviewTopMargin = DuplicateToolbarVC::kPillRowBottom + 2;

// Two stacked panes sharing |length| evenly, the lower one at least |minLower|.
QList<int> evenStack(int length, int minLower) {
    // Taking the divider as t = 1 for an example: length 601 with minLower 200 gives 300 above and
    // 300 below, while length 301 gives 100 above and 200 below.
    const int t = static_cast<int>(SplitViewWithDivider::dividerThickness());
    const int lower = std::max(minLower, (length - t) / 2);
    // The upper pane is floored at 0 when the length cannot hold the lower pane and the divider.
    return {std::max(0, length - lower - t), lower};
}

// A plain child that fills |parent| and follows its size.
class FillingContainer : public QWidget {
public:
    explicit FillingContainer(QWidget* parent) : QWidget(parent) {}

protected:
    // Only children tagged "fills" follow the container's size; other children, such as the heaps
    // picker host under its caption, keep their own geometry.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        for (QObject* child : children())
            if (auto* w = qobject_cast<QWidget*>(child); w && w->property("fills").toBool())
                w->setGeometry(rect());
    }
};

// The "fills" tag keeps the view sized on later resizes of a FillingContainer. Setting the
// geometry now covers a container that will not resize again. A view filled later is stacked over
// one filled earlier, so each bar lies over its background.
void fill(QWidget* container, QWidget* view) {
    view->setParent(container);
    view->setProperty("fills", true);
    view->setGeometry(container->rect());
    view->show();
}

template <typename T>
void dropController(QPointer<T>& controller) {
    if (!controller)
        return;
    // Until its deferred deletion the dropped view still lives, alone in a window of its
    // own whose focus child is its table: it must hear no key or command meant for the
    // screen's views any more.
    auto& center = NotificationCenter::defaultCenter();
    // Observers are removed for the controller and every QObject below it, because any of them may
    // have registered.
    center.removeObserver(controller.data());
    for (const QObject* child : controller->template findChildren<QObject*>())
        center.removeObserver(child);
    // Hiding and unparenting takes the view out of the screen at once, while deletion waits for
    // the event loop.
    controller->hide();
    controller->setParent(nullptr);
    controller->deleteLater();
    // Nulling the pointer makes every "if (m_…VC)" check on this screen treat the controller as
    // gone from now on.
    controller = nullptr;
}

} // namespace

SelectDuplicatesVC::SelectDuplicatesVC(QWidget* parent) : QWidget(parent) {
    setObjectName(QLatin1String(kInterfaceName));
    // The containers must exist before fill() below puts the bars into them.
    buildLayout();

    // A new results screen starts with no remembered rows.
    CategoryStateManager::sharedManager().removeGategoryItems();
    CategoryStateManager::sharedManager().removeHeapsItems();

    // The bars lie on their drawn backgrounds, filled in under them.
    fill(m_duplicateToolbarViewContainer, new ToolbarBackgroundView);
    m_duplicatesToolbar = new DuplicateToolbarVC;
    m_duplicatesToolbar->setDelegate(this);
    m_duplicatesToolbar->setController(this);
    fill(m_duplicateToolbarViewContainer, m_duplicatesToolbar);

    fill(m_duplicateBottombarViewContainer, new BottombarBackgroundView);
    m_duplicatesBottombar = new DuplicateBottombarVC;
    m_duplicatesBottombar->setController(this);
    fill(m_duplicateBottombarViewContainer, m_duplicatesBottombar);

    // The size may still be empty here; resizeEvent recomputes the frame.
    m_selectedDuplicatesFrame = selectedDuplicatesFrameForSize(size());

    m_groupCommands = new GroupSlices(this);
    // The notice polls the command's progress only while it waits, through m_groupCommands, which
    // is created just above.
    m_reviewWaitNotice = new ReviewWaitNotice([this] { return m_groupCommands->progress(); }, this);
    // The bottom bar's review button takes a review while a command works, whatever the
    // selection is at that moment.
    connect(m_groupCommands, &GroupSlices::started, m_duplicatesBottombar,
            &DuplicateBottombarVC::updatesButtonsTitles);
    // |whole| tells groupCommandEnded whether the command ran to its end or was cut short.
    connect(m_groupCommands, &GroupSlices::ended, this, [this](bool whole) {
        m_duplicatesBottombar->updatesButtonsTitles();
        groupCommandEnded(whole);
    });

    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("BackToWelcomeScreen"),
                       [this](const Notification&) { resetAllDelegates(); });
    center.addObserver(this, QStringLiteral("BackToInterimScreen"),
                       [this](const Notification&) { resetAllDelegates(); });
    center.addObserver(
        this, AppNotification::KeyPressedNotificationName(), [this](const Notification& note) {
            // A global key notification is reduced to its key code; only Escape is acted on.
            keyPressed(note.userInfo.value(QStringLiteral("Event")).value<KeyEvent>().keyCode);
        });
    // A timer that fires before any overview exists does nothing.
    AnimationClock::instance().after(kOverviewHintsDelayMs, this, [this] { showOverviewHints(); });
}

SelectDuplicatesVC::~SelectDuplicatesVC() {
    // Observers go first, so no notification reaches a screen partly torn down.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The list goes with the screen's widgets, after this: it tells this screen nothing more.
    if (m_fileListVC)
        m_fileListVC->disconnect(this);
    // Split delegates pointing at this screen are cleared before its children are destroyed.
    resetAllDelegates();
    // An overlay left open goes with the screen it explains.
    hideAndDestroyOverlay();
}

void SelectDuplicatesVC::buildLayout() {
    // A null parent falls back to the screen itself.
    auto container = [this](QWidget* parent) {
        auto* made = new FillingContainer(parent ? parent : this);
        return made;
    };
    m_duplicateToolbarViewContainer = container(this);
    m_duplicateBottombarViewContainer = container(this);

    m_categorySplitView = new SplitViewWithDivider(Qt::Horizontal, this);
    m_fileListContainer = container(m_categorySplitView);
    m_categoryRightSplitView = container(m_categorySplitView);
    m_categorySplitView->addWidget(m_fileListContainer);
    m_categorySplitView->addWidget(m_categoryRightSplitView);
    // The vertical split is created without a parent; fill() then reparents it into the right-hand
    // container.
    m_quickLookAndSelectionSplitView = new SplitViewWithDivider(Qt::Vertical);
    fill(m_categoryRightSplitView, m_quickLookAndSelectionSplitView);
    m_quickLookContainer = container(m_quickLookAndSelectionSplitView);
    m_duplicateSelectionContainer = container(m_quickLookAndSelectionSplitView);
    m_quickLookAndSelectionSplitView->addWidget(m_quickLookContainer);
    m_quickLookAndSelectionSplitView->addWidget(m_duplicateSelectionContainer);
    m_categorySplitView->setSizes({365, 600});
    // Where the platform would share a size change out, the fixed panes keep theirs.
    m_categorySplitView->setStretchFactor(1, 1);
    m_quickLookAndSelectionSplitView->setStretchFactor(0, 1);

    m_quickLookAndSelectionSplitView->setSizes({300, 300});

    m_heapsSplitView = new SplitViewWithDivider(Qt::Horizontal, this);
    m_rootFolderViewContainer = container(m_heapsSplitView);
    m_selectedFolderViewContainer = container(m_heapsSplitView);
    m_heapRightView = container(m_heapsSplitView);
    m_heapsSplitView->addWidget(m_rootFolderViewContainer);
    m_heapsSplitView->addWidget(m_selectedFolderViewContainer);
    m_heapsSplitView->addWidget(m_heapRightView);
    m_heapsSelectionSplitView = new SplitViewWithDivider(Qt::Vertical);
    fill(m_heapRightView, m_heapsSelectionSplitView);
    m_heapViewContainer = container(m_heapsSelectionSplitView);
    m_heapFilesSelectorVCContainer = container(m_heapsSelectionSplitView);
    m_heapsSelectionSplitView->addWidget(m_heapViewContainer);
    m_heapsSelectionSplitView->addWidget(m_heapFilesSelectorVCContainer);
    m_heapsSplitView->setSizes({280, 280, 500});
    m_heapsSelectionSplitView->setSizes({300, 200});
    m_heapsSplitView->setStretchFactor(2, 1);
    m_heapsSelectionSplitView->setStretchFactor(0, 1);

    m_labelSimilarFolders =
        new QLabel(QStringLiteral("Similar Folders"), m_selectedFolderViewContainer);
    m_labelSimilarFolders->setFont(Fonts::font(13, Fonts::Weight::Medium));
    m_labelSimilarFolders->setAlignment(Qt::AlignCenter);

    // Panes can never collapse to zero width, and the screen filters each split's events.
    for (SplitViewWithDivider* split : {m_categorySplitView, m_quickLookAndSelectionSplitView,
                                        m_heapsSplitView, m_heapsSelectionSplitView}) {
        split->setChildrenCollapsible(false);
        split->installEventFilter(this);
    }
    m_selectedFolderViewContainer->installEventFilter(this);
    // Every layout and the bottom bar start hidden; a swap method shows the one chosen.
    m_categorySplitView->hide();
    m_heapsSplitView->hide();
    m_duplicateBottombarViewContainer->hide();
}

QRectF SelectDuplicatesVC::selectedDuplicatesFrameForSize(const QSizeF& size) {
    // A 1000×700 size gives the frame (8, 51, 984, 535).
    return QRectF(8, 51, size.width() - 16, size.height() - 165);
}

void SelectDuplicatesVC::placeSplit(SplitViewWithDivider* split) {
    const QRectF f = m_selectedDuplicatesFrame;
    // y counts from the bottom: 700 − 51 − 535 = 114, which leaves 114 points above the split and
    // 51 below it.
    split->setGeometry(
        QRectF(f.x(), height() - f.y() - f.height(), f.width(), f.height()).toRect());
}

// The open review clip, the snapshot and the notice are re-laid and re-raised here, so a resize
// keeps their stacking.
void SelectDuplicatesVC::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_duplicateToolbarViewContainer->setGeometry(0, 0, width(), kToolbarHeight);
    m_duplicateBottombarViewContainer->setGeometry(0, height() - kBottombarHeight, width(),
                                                   kBottombarHeight);
    m_selectedDuplicatesFrame = selectedDuplicatesFrameForSize(size());
    placeSplit(m_categorySplitView);
    placeSplit(m_heapsSplitView);
    if (m_overviewVC)
        m_overviewVC->setGeometry(0, kToolbarHeight, width(), height() - kToolbarHeight);
    if (m_clipView)
        m_clipView->setGeometry(0, kReviewTopMargin, width(), height() - kReviewTopMargin);
    if (m_snapshotView)
        raiseBelowReviewPanel(m_snapshotView);
    placeReviewWaitNotice();
    refreshHelpRectangles();
}

// Besides filling the container, the view is made opaque with the panel color.
void SelectDuplicatesVC::applyLayerStaffForContainerAndView(QWidget* container, QWidget* view) {
    fill(container, view);
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, Palette::commonPanelBackgroundColor());
    view->setPalette(palette);
}

QuickLookVC* SelectDuplicatesVC::quickLookVC() const {
    return m_quickLookVC;
}

// ---- The main window's side.

void SelectDuplicatesVC::showScanResultsViewAnimationComleted() {
    m_resultsViewShown = true;
    if (m_overviewVC)
        m_overviewVC->showHintsAnimated(false);
}

void SelectDuplicatesVC::showOverviewHints() {
    if (m_overviewVC)
        m_overviewVC->showHintsAnimated(true);
}

void SelectDuplicatesVC::pressOverviewButton() {
    m_duplicatesToolbar->overviewButtonPressed(m_duplicatesToolbar->overviewButton());
}

// Called on the back-to-welcome and back-to-interim notifications and from the destructor; each
// null split is skipped.
void SelectDuplicatesVC::resetAllDelegates() {
    if (m_overviewVC)
        m_overviewVC->hideHints();
    for (SplitViewWithDivider* split : {m_categorySplitView, m_quickLookAndSelectionSplitView,
                                        m_heapsSplitView, m_heapsSelectionSplitView})
        if (split)
            split->setDelegate(nullptr);
}

void SelectDuplicatesVC::keyPressed(int keyCode) {
    if (keyCode == kEscapeKey)
        hideAndDestroyOverlay();
}

// ---- Swaps.

void SelectDuplicatesVC::showOverview() {
    // The state is set first so that completions of earlier fades see the new view.
    m_state = StateOverview;
    AppNotification::CreateBackgroundTypeChangedNotificationWithType(BackgroundTypeResultsOverview);
    m_duplicateBottombarViewContainer->hide();

    // Any older overview is dropped before the new one is built.
    dropController(m_overviewVC);
    auto* overview = new OverviewVC(this);
    overview->setGeometry(0, kToolbarHeight, width(), height() - kToolbarHeight);
    overview->setController(this);
    overview->loadAllViewsWithVisiblePieChart(m_overviewPiechartVisible);
    ScreenAnimation::setAlphaValue(overview, 0);
    overview->show();
    raiseBelowReviewPanel(overview);
    m_overviewVC = overview;
    // On first load the constructor's delayed timer shows the hints animated; later swaps call
    // showHintsAnimated(false) at once.
    if (m_firstLoad)
        m_firstLoad = false;
    else
        overview->showHintsAnimated(false);

    ScreenAnimation::animate(overview, 1.0, std::nullopt, kOverviewSwapMs);
    for (QWidget* split :
         {static_cast<QWidget*>(m_categorySplitView), static_cast<QWidget*>(m_heapsSplitView)})
        if (split->isVisible())
            ScreenAnimation::animate(split, 0.0, std::nullopt, kOverviewSwapMs, [this, split] {
                if ((split == m_categorySplitView && m_state != 1) ||
                    (split == m_heapsSplitView && m_state != 2))
                    split->hide();
            });
    // After the fade both controller sets are offered for dropping; each reset returns early if
    // its view is the one in use again.
    AnimationClock::instance().after(kOverviewSwapMs, this, [this] {
        resetSelectedFilesController();
        resetHeapsController();
        if (m_state == StateOverview)
            runFirstTimeOverlayStep(StateOverview);
    });
}

void SelectDuplicatesVC::showSelectedFilesViewForCategory(int type) {
    m_state = StateCategory;
    m_selectedDuplicatesFrame = selectedDuplicatesFrameForSize(size());

    QPointer<QWidget> snapshot;
    // A cross-fade snapshot is made only when the category lists are already on screen.
    // m_snapshotView lets resizeEvent keep it stacked.
    if (m_categorySplitView->isVisible()) {
        // A switch between categories cross-fades from a picture of the old lists.
        auto* picture = new QLabel(this);
        picture->setPixmap(m_categorySplitView->grab());
        picture->setGeometry(m_categorySplitView->geometry());
        picture->show();
        raiseBelowReviewPanel(picture);
        snapshot = picture;
        m_snapshotView = picture;
    }

    m_duplicateBottombarViewContainer->show();
    placeSplit(m_categorySplitView);
    // The split is hidden so that the show below can start its fade-in from alpha 0.
    m_categorySplitView->hide();
    raiseBelowReviewPanel(m_categorySplitView);
    m_categorySplitView->setDelegate(this);
    m_quickLookAndSelectionSplitView->setDelegate(this);

    if (!m_quickLookVC) {
        m_quickLookVC = new QuickLookVC;
        applyLayerStaffForContainerAndView(m_quickLookContainer, m_quickLookVC);
    }
    if (!m_fileListVC) {
        m_fileListVC = new FileListVC;
        m_fileListVC->setController(this);
        m_fileListVC->setDelegate(this);
        applyLayerStaffForContainerAndView(m_fileListContainer, m_fileListVC);
        // A new list pane gets 365 points and the right pane the rest, floored at 0.
        const int total = m_categorySplitView->width() -
                          static_cast<int>(SplitViewWithDivider::dividerThickness());
        m_categorySplitView->setSizes({365, std::max(0, total - 365)});
    }
    if (!m_duplicateSelectionVC) {
        m_duplicateSelectionVC = new DuplicateSelectionVC;
        m_duplicateSelectionVC->setController(this);
        applyLayerStaffForContainerAndView(m_duplicateSelectionContainer, m_duplicateSelectionVC);
        // The hidden split view has no size of its own yet: size its panes from the frame.
        m_quickLookAndSelectionSplitView->setSizes(
            evenStack(static_cast<int>(m_selectedDuplicatesFrame.height()), 200));
    }
    // The selection pane and the list both take the new category type.
    m_duplicateSelectionVC->setDuplicateType(type);
    m_fileListVC->setDuplicatesGroupArrayType(type);

    hideOverviewAndDropItUnlessShownAgain();
    if (m_heapsSplitView->isVisible())
        m_heapsSplitView->hide();
    ScreenAnimation::setAlphaValue(m_categorySplitView, 0);
    m_categorySplitView->show();
    ScreenAnimation::animate(m_categorySplitView, 1.0, std::nullopt, kSwapMs);

    AppNotification::CreateBackgroundTypeChangedNotificationWithType(BackgroundTypeResultsCategory);
    updateOverlayHintFrameValues();
    m_fileListVC->makeTableViewActive();

    // A later switch may have replaced m_snapshotView, so it is cleared only if it still holds
    // this snapshot; this snapshot is deleted either way.
    AnimationClock::instance().after(kSwapMs, this, [this, snapshot] {
        if (snapshot) {
            if (m_snapshotView == snapshot)
                m_snapshotView = nullptr;
            snapshot->deleteLater();
        }
        resetHeapsController();
        if (m_state == StateCategory)
            runFirstTimeOverlayStep(StateCategory);
    });
}

void SelectDuplicatesVC::showHeapView() {
    m_state = StateSimilars;
    m_selectedDuplicatesFrame = selectedDuplicatesFrameForSize(size());
    m_duplicateBottombarViewContainer->show();
    placeSplit(m_heapsSplitView);
    m_heapsSplitView->show();
    raiseBelowReviewPanel(m_heapsSplitView);
    m_heapsSplitView->setDelegate(this);
    m_heapsSelectionSplitView->setDelegate(this);

    if (!m_heapView) {
        m_heapView = new HeapView;
        m_heapView->setController(this);
        fill(m_heapViewContainer, m_heapView);
    }
    // A missing folder picker marks the first opening, the only time the pane widths and heights
    // are set here.
    if (!m_folderPickerVC) {
        const int t = static_cast<int>(SplitViewWithDivider::dividerThickness());
        const int width = static_cast<int>(m_selectedDuplicatesFrame.width());
        const std::vector<int> sizes =
            heapsSplitSizes(width, {kOpeningSimilarsListWidth, kOpeningSimilarsListWidth, 0}, t);
        m_heapsSplitView->setSizes(QList<int>(sizes.begin(), sizes.end()));
        m_heapsSelectionSplitView->setSizes(
            evenStack(static_cast<int>(m_selectedDuplicatesFrame.height()), 31));
        m_folderPickerVC = new FolderPickerVC;
        m_folderPickerVC->setDelegate(this);
        m_folderPickerVC->setController(this);
        applyLayerStaffForContainerAndView(m_rootFolderViewContainer, m_folderPickerVC);
    }
    if (!m_heapsPickerVC) {
        // The host is not tagged "fills", so the FillingContainer it sits in leaves it below the
        // caption, kSimilarsCaptionHeight points down.
        m_heapsPickerHost = new FillingContainer(m_selectedFolderViewContainer);
        m_heapsPickerHost->setGeometry(
            0, kSimilarsCaptionHeight, m_selectedFolderViewContainer->width(),
            m_selectedFolderViewContainer->height() - kSimilarsCaptionHeight);
        m_heapsPickerHost->show();
        m_heapsPickerVC = new HeapsPickerVC;
        QPalette palette = m_labelSimilarFolders->palette();
        palette.setColor(QPalette::WindowText, Palette::toolbarButtonsTextColor());
        m_labelSimilarFolders->setPalette(palette);
        m_heapsPickerVC->setDelegate(this);
        m_heapsPickerVC->setController(this);
        applyLayerStaffForContainerAndView(m_heapsPickerHost, m_heapsPickerVC);
    }
    if (!m_heapFilesSelectorVC) {
        m_heapFilesSelectorVC = new HeapFilesSelectorVC;
        m_heapFilesSelectorVC->setController(this);
        applyLayerStaffForContainerAndView(m_heapFilesSelectorVCContainer, m_heapFilesSelectorVC);
    }

    // Folder data is taken from the heaps' folder map; it stays empty when there is no container
    // or no heaps.
    std::vector<std::shared_ptr<HeapsFolderData>> folders;
    auto container = DuplicatesManager::sharedManager().duplicateContainer();
    if (container && container->getHeaps()) {
        folders.reserve(container->getHeaps()->getAllFoldersData().size());
        for (const auto& [path, data] : container->getHeaps()->getAllFoldersData())
            folders.push_back(data);
    }
    m_folderPickerVC->setFolderDataArray(std::move(folders));

    ScreenAnimation::setAlphaValue(m_heapsSplitView, 0);
    hideOverviewAndDropItUnlessShownAgain();
    if (m_categorySplitView->isVisible())
        m_categorySplitView->hide();
    ScreenAnimation::animate(m_heapsSplitView, 1.0, std::nullopt, kSwapMs);
    AppNotification::CreateBackgroundTypeChangedNotificationWithType(BackgroundTypeResultsSimilars);

    // After the fade the category controllers are dropped, unless the state is already back on the
    // category view.
    AnimationClock::instance().after(kSwapMs, this, [this] {
        resetSelectedFilesController();
        if (m_state == StateSimilars)
            runFirstTimeOverlayStep(StateSimilars);
    });
}

void SelectDuplicatesVC::resetSelectedFilesController() {
    // The category view is in use again, so its controllers stay.
    if (m_state == StateCategory)
        return;
    dropController(m_quickLookVC);
    // A command the list started goes on without it: it belongs to this screen.
    dropController(m_fileListVC);
    dropController(m_duplicateSelectionVC);
}

void SelectDuplicatesVC::resetHeapsController() {
    // The similars view is in use again, so its controllers stay.
    if (m_state == StateSimilars)
        return;
    dropController(m_heapView);
    dropController(m_folderPickerVC);
    dropController(m_heapsPickerVC);
    dropController(m_heapFilesSelectorVC);
    // The host goes too, since the heaps picker it held is already gone.
    if (m_heapsPickerHost) {
        m_heapsPickerHost->deleteLater();
        m_heapsPickerHost = nullptr;
    }
}

void SelectDuplicatesVC::hideAndRemoveAllSubviews() {
    // QPointers let views deleted before the fade ends be skipped.
    QList<QPointer<QWidget>> views = {m_overviewVC.data(), m_categorySplitView, m_heapsSplitView,
                                      m_selectedFilesVC.data()};
    for (const QPointer<QWidget>& view : views)
        if (view && view->isVisible())
            ScreenAnimation::animate(view, 0.0, std::nullopt, kSwapMs);
    AnimationClock::instance().after(kSwapMs, this, [views] {
        for (const QPointer<QWidget>& view : views)
            if (view)
                view->hide();
    });
}

// ---- Selections.

void SelectDuplicatesVC::groupSelected(const std::shared_ptr<DuplicatesGroup>& group) {
    // A null or empty group clears both panes with nullptr.
    const bool hasItems = group && group->getTotalCount() > 0;
    if (m_quickLookVC) {
        auto first = hasItems ? group->getFirstItem() : nullptr;
        m_quickLookVC->loadFileByItem(first ? first->getFileSystemItem() : nullptr);
    }
    if (m_duplicateSelectionVC)
        m_duplicateSelectionVC->loadGroup(hasItems ? group : nullptr);
}

void SelectDuplicatesVC::folderSelected(const std::shared_ptr<HeapsFolderData>& folder) {
    std::vector<std::shared_ptr<DuplicatesHeap>> heaps;
    auto container = DuplicatesManager::sharedManager().duplicateContainer();
    if (folder && folder->getFolderSystemItem() && container && container->getHeaps())
        if (auto group = container->getHeaps()->buildHeapsGroupForFolderWithPath(
                folder->getFolderSystemItem()->path()))
            heaps = group->buildAllSubHeapsArray();
    // The heap-files pane is cleared before the heaps list changes; a folder with no heaps group
    // yields an empty list.
    if (m_heapFilesSelectorVC)
        m_heapFilesSelectorVC->setHeap(nullptr);
    if (m_heapsPickerVC)
        m_heapsPickerVC->setHeapsArray(std::move(heaps));
}

void SelectDuplicatesVC::heapSelected(const std::shared_ptr<DuplicatesHeap>& heap) {
    if (m_heapFilesSelectorVC)
        m_heapFilesSelectorVC->setHeap(heap);
    if (m_heapView)
        m_heapView->setDuplicatesHeap(heap);
    // The hint frames are refreshed after the heap view has the new heap, and any quick look from
    // an earlier heap is removed.
    updateOverlayHintFrameValues();
    m_heapsSelectionSplitView->update();
    if (m_heapView)
        m_heapView->removeQuickLook();
}

void SelectDuplicatesVC::heapGroupSelectedWithFile(FileSystemItem* item) {
    if (!m_heapView)
        return;
    // A null item removes the quick look and repaints.
    if (item) {
        m_heapView->addQuickLookWithFile(item);
    } else {
        m_heapView->removeQuickLook();
        m_heapView->update();
    }
}

// ---- Jumps.

void SelectDuplicatesVC::showDuplicateItemInCategory(const std::shared_ptr<DuplicateItem>& item) {
    auto group = item ? item->getGroup() : nullptr;
    if (!group)
        return;
    auto category = group->getCategory();
    const int type = category ? category->getType() : DuplicatesCategoryTypeUnknown;
    // The toolbar button is pressed only for a real category type.
    if (DuplicatesCategoryTypes::isCategory(type))
        m_duplicatesToolbar->pressButtonForCategoryType(type);
    if (m_fileListVC)
        m_fileListVC->selectRowByGroup(group);
    if (m_duplicateSelectionVC)
        m_duplicateSelectionVC->selectRowByItem(item);
}

void SelectDuplicatesVC::showFolderInDuplicateFolders(const FileSystemItem* folder) {
    DuplicateItem* own = folder ? folder->getDuplicateItem() : nullptr;
    if (!own)
        return;
    // shared_from_this needs |own| to be held by a shared_ptr already. A duplicate folder the item
    // belongs to is shown in its place.
    std::shared_ptr<DuplicateItem> shown = own->shared_from_this();
    if (auto top = shown->getAssociatedDuplicateFolder())
        shown = std::move(top);
    showDuplicateItemInCategory(shown);
}

void SelectDuplicatesVC::showHeapFromFolderCategoryWithPath(const QByteArray& path) {
    m_duplicatesToolbar->heapsButtonPressed(m_duplicatesToolbar->heapsButton());
    if (m_folderPickerVC)
        m_folderPickerVC->selectFolderByPath(path);
}

void SelectDuplicatesVC::showGroupArrayWithType(
    std::vector<std::shared_ptr<DuplicatesGroup>> groups, int type) {
    // The unknown type also presses the toolbar button, unlike the check at 723.
    if (type == DuplicatesCategoryTypeUnknown || DuplicatesCategoryTypes::isCategory(type))
        m_duplicatesToolbar->pressButtonForCategoryType(type);
    if (m_fileListVC)
        m_fileListVC->setDuplicatesGroupArrayWithType(std::move(groups), type);
}

// ---- Review panel.

void SelectDuplicatesVC::raiseBelowReviewPanel(QWidget* view) {
    // The order ends as: the view, then the waiting notice, then the review clip, then the
    // congratulations screen on top.
    view->raise();
    // The notice of a review that waits stays in sight over whatever view the user goes to.
    if (m_reviewWaitNotice->waiting()) {
        placeReviewWaitNotice();
        m_reviewWaitNotice->raise();
    }
    // The open review panel stays above every view of the screen until it closes; only the
    // congratulations screen, which replaces the whole screen, comes over it.
    if (m_clipView)
        m_clipView->raise();
    if (m_congratulationsVC)
        m_congratulationsVC->raise();
}

bool SelectDuplicatesVC::groupCommandRunning() const {
    return m_groupCommands->isRunning();
}

void SelectDuplicatesVC::placeReviewWaitNotice() {
    // The overview has no bottom bar: the notice comes down to the foot of the screen there.
    m_reviewWaitNotice->place(m_duplicateBottombarViewContainer->isHidden() ? 0 : kBottombarHeight);
}

void SelectDuplicatesVC::openSelectedFilesView() {
    if (m_selectedFilesVC)
        return;
    // The selection commands wait while the panel is open, so that a removal started from it
    // never sees the selection change under it. Those still working through their groups are
    // let finish first, whatever the user views meanwhile, and the panel opens as they end:
    // it lists the selection the commands leave, as the user asked for it. Cut short, a
    // command would leave a selection the user never chose (some groups done, the rest as
    // they were) ready for Remove.
    if (m_groupCommands->isRunning()) {
        // The request is only remembered; groupCommandEnded opens the panel.
        m_reviewWhenCommandEnds = true;
        m_reviewWaitNotice->setWaiting(true);
        raiseBelowReviewPanel(m_reviewWaitNotice);
        return;
    }
    m_reviewWhenCommandEnds = false;
    m_reviewWaitNotice->setWaiting(false);
    m_selectedFilesVC = new SelectedFilesVC;
    m_selectedFilesVC->setController(this);
    auto* clip = new FillingContainer(this);
    // The clip starts kReviewTopMargin down, so the toolbar's pill row stays uncovered.
    clip->setGeometry(0, kReviewTopMargin, width(), height() - kReviewTopMargin);
    fill(clip, m_selectedFilesVC);
    clip->show();
    clip->raise();
    m_clipView = clip;
    m_selectedFilesVC->showAnimation();
}

void SelectDuplicatesVC::groupCommandEnded(bool whole) {
    m_reviewWaitNotice->setWaiting(false);
    // A command cut short (the result it worked on is gone) opens no review on what it left.
    if (!std::exchange(m_reviewWhenCommandEnds, false) || !whole)
        return;
    // As the bottom bar's button and the menu would open it now: not for a selection the
    // commands emptied.
    const auto container = DuplicatesManager::sharedManager().duplicateContainer();
    // A missing container and an empty remove list both leave the panel shut.
    if (!container || container->getItemsCountInRemoveList() == 0)
        return;
    hideAndDestroyOverlay();
    openSelectedFilesView();
}

void SelectDuplicatesVC::removeSelectedView() {
    // The panel's controller is dropped first; the clip then fades for 100 ms before its deletion.
    dropController(m_selectedFilesVC);
    if (!m_clipView)
        return;
    QPointer<QWidget> clip = m_clipView;
    // Cleared at once, so raiseBelowReviewPanel and resizeEvent stop treating the panel as open
    // during the fade.
    m_clipView = nullptr;
    ScreenAnimation::animate(clip, 0.0, std::nullopt, 100, [clip] {
        if (clip)
            clip->deleteLater();
    });
}

void SelectDuplicatesVC::showCongratulationsView(quint64 removedSize,
                                                 const QStringList& scannedFolders) {
    // Shown again over itself (a refresh of the list below it): what it said of the run
    // stays said.
    const std::uint64_t alreadyGone =
        m_congratulationsVC ? m_congratulationsVC->alreadyGoneCount() : 0;
    if (m_congratulationsVC)
        m_congratulationsVC->deleteLater();
    auto* congratulations = new CongratulationsVC(this);
    m_congratulationsVC = congratulations;
    congratulations->setGeometry(rect());
    congratulations->show();
    congratulations->raise();
    congratulations->showViewAnimatiedWithRemovedSizeAndScannedFolders(removedSize, scannedFolders);
    // The count is carried over only when it is not zero.
    if (alreadyGone != 0)
        congratulations->setAlreadyGoneCount(alreadyGone);
}

CongratulationsVC* SelectDuplicatesVC::congratulationsController() const {
    return m_congratulationsVC;
}

void SelectDuplicatesVC::hideOverviewAndDropItUnlessShownAgain() {
    if (!m_overviewVC)
        return;
    // The completion reads the state then: a swap back to the overview meanwhile keeps it.
    QPointer<OverviewVC> overview = m_overviewVC;
    // The fade runs on the overview's clock: the screen may be gone by its end.
    QPointer<SelectDuplicatesVC> self = this;
    overview->hideWithCompletion([this, self, overview] {
        if (self && overview && m_state != StateOverview) {
            if (m_overviewVC == overview)
                m_overviewVC = nullptr;
            QPointer<OverviewVC> gone = overview;
            // Copies captured by a lambda that is not mutable are const, and dropController needs
            // a non-const QPointer reference, hence the fresh copy.
            dropController(gone);
        }
    });
}
