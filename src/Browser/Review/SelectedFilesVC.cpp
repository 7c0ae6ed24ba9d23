/*
 * Shows the copies chosen for removal in a sliding panel where they can be reviewed, selected or
 * deselected, sorted, previewed and removed. The constructor builds the widgets and wires their
 * signals, then awakeFromNib resets the state and registers the notification observers.
 * showAnimation slides the panel down and takes the remove list from the shared container, either
 * at once or over two event-loop turns. hideAnimation slides it back up and drops the list. Counts
 * and sizes come from the container, while each row's date and disabled state come from the last
 * known disk states of the rows on screen. Commands read the list through removeList(), which is
 * empty once m_hasRemoveList is false; painting reads m_arrRemoveList directly.
 */
#include "Browser/Review/SelectedFilesVC.h"

#include "Browser/Common/AllowRemovingAllCopiesWC.h"
#include "Browser/Common/ResultsObservers.h"
#include "Browser/Review/RemovalSession.h"
#include "Browser/Review/SelectedFilesModel.h"
#include "Browser/Review/SelectedFilesSort.h"
#include "Browser/Review/SelectedFilesTexts.h"
#include "Browser/Review/SelectedFilesView.h"
#include "Categories/AppNotification.h"
#include "Categories/DateText.h"
#include "Categories/Settings.h"
#include "FileTree/FileSystemItem.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/FileManagerReveal.h"
#include "Platform/ui/OpenWithApplications.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesManager.h"
#include "Screens/ProgressBarRemover.h"
#include "Toolkit/BlueTitleButton.h"
#include "Toolkit/FocusRing.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/Palette.h"
#include "Toolkit/QuickLookController.h"
#include "Toolkit/ScreenAnimation.h"
#include "Toolkit/ShownText.h"
#include "Toolkit/TableViewWithArrowHandling.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

namespace {

// Inset of the labels, the table and the outer bottom buttons from the panel's edges.
constexpr int kMargin = 20;
// The table starts at this y; layoutMainView puts the sort button's bottom 6 px above it.
constexpr int kTopAreaHeight = 78;
// Height of the strip under the table; its buttons are centred vertically in it.
constexpr int kBottomAreaHeight = 64;
constexpr int kProgressBarWidth = 260;
constexpr int kProgressBarHeight = 5;
// Compared with the key code a KeyPressed notification carries; keyPressed moves the highlight one
// row down or up on these two codes and ignores the others.
constexpr quint16 kDownArrow = 125;
constexpr quint16 kUpArrow = 126;

// The sort menu's entries and the sort type each stands for (-1: a direction).
struct SortEntry {
    const char* title;
    int type;
};
// Listed in menu order; a separator goes before "Ascending", so the two directions form their own
// block. The -1 entries never match a stored sort type.
constexpr SortEntry kSortEntries[] = {{"Size", 0}, {"Total Size", 1}, {"Type", 2},
                                      {"Name", 3}, {"Count", 4},      {"Selected", 5},
                                      {"Path", 6}, {"Ascending", -1}, {"Descending", -1}};

// The label is owned by `parent`, and its text colour is set through the WindowText role of its
// palette.
QLabel* makeLabel(QWidget* parent, qreal size, Fonts::Weight weight, const QColor& colour) {
    auto* label = new QLabel(parent);
    label->setFont(Fonts::font(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// sizeToFit runs after the title is set, so the width fits the title; layoutMainView positions
// buttons from their widths.
WhiteTitleButton* makeButton(QWidget* parent, const QString& title) {
    auto* button = new WhiteTitleButton(parent);
    button->setColor(Palette::toolbarButtonsTextColor());
    button->setTitle(title);
    button->sizeToFit();
    return button;
}

// A static empty list, so removeList() can return a reference that stays valid while the panel
// holds no list.
const SelectedFilesVC::Items& emptyItems() {
    static const SelectedFilesVC::Items none;
    return none;
}

} // namespace

// Every visible child is created on m_mainView, so the labels, table and buttons slide together
// with it. awakeFromNib runs last because it needs m_table's selection model and m_removeButton.
SelectedFilesVC::SelectedFilesVC(QWidget* parent) : QWidget(parent) {
    setObjectName(QLatin1String(kInterfaceName));
    m_mainView = new SelectedFilesView(this);
    m_titleLabel = makeLabel(m_mainView, 20, Fonts::Weight::Medium, Palette::sizeLabelColor());
    m_titleLabel->setText(SelectedFilesTexts::title());
    m_subtitleLabel = makeLabel(m_mainView, 12, Fonts::Weight::Regular, Palette::sizeLabelColor());
    m_subtitleLabel->setText(SelectedFilesTexts::subtitle());
    m_informativeLabel =
        makeLabel(m_mainView, 13, Fonts::Weight::Medium, Palette::toolbarButtonsTextColor());
    m_informativeLabel->setAlignment(Qt::AlignCenter);

    m_sortByButton = new BlueTitleButton(m_mainView);
    connect(m_sortByButton, &QAbstractButton::clicked, this, [this] { sortButtonPressed(); });
    m_sortMenu = new QMenu(this);
    // Each entry becomes a checkable action; the checks are set in validateSortMenu, not here.
    for (const SortEntry& entry : kSortEntries) {
        if (QLatin1String(entry.title) == QLatin1String("Ascending"))
            m_sortMenu->addSeparator();
        QAction* action = m_sortMenu->addAction(QLatin1String(entry.title));
        action->setCheckable(true);
    }
    const QList<QAction*> actions = m_sortMenu->actions();
    // Returns the first action whose text equals `title`; the titles in kSortEntries are all
    // different, so that is the action made for that entry.
    const auto actionFor = [&actions](const char* title) {
        for (QAction* action : actions)
            if (action->text() == QLatin1String(title))
                return action;
        return static_cast<QAction*>(nullptr);
    };
    // "Total Size" and "Count" get no handler: in this panel they are shown disabled.
    connect(actionFor("Size"), &QAction::triggered, this, [this] { sortBySizePressed(); });
    connect(actionFor("Type"), &QAction::triggered, this, [this] { sortByTypePressed(); });
    connect(actionFor("Name"), &QAction::triggered, this, [this] { sortByNamePressed(); });
    connect(actionFor("Selected"), &QAction::triggered, this, [this] { sortBySelectedPressed(); });
    connect(actionFor("Path"), &QAction::triggered, this, [this] { sortByPathPressed(); });
    connect(actionFor("Ascending"), &QAction::triggered, this, [this] { sortAscendingPressed(); });
    connect(actionFor("Descending"), &QAction::triggered, this,
            [this] { sortByDescendingPressed(); });
    // The checks are recomputed each time the menu opens, so they follow a sort type changed
    // elsewhere.
    connect(m_sortMenu, &QMenu::aboutToShow, this, [this] { validateSortMenu(); });

    m_table = new TableViewWithArrowHandling(m_mainView);
    // The model is built over m_arrRemoveList; listChanged must be called after that list is
    // replaced.
    m_model = new SelectedFilesModel(m_arrRemoveList, this);
    m_table->setModel(m_model);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of kRowHeight, which rowFactsFromKnownStates uses to estimate the
    // last visible row.
    m_table->verticalHeader()->setDefaultSectionSize(SelectedFilesCellView::kRowHeight);
    m_table->setShowGrid(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at most can be selected; tableViewSelectionDidChange takes it as the highlighted
    // copy.
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_cellView = new SelectedFilesCellView(m_table, this);
    // Scrolling changes which rows are on screen, so their facts are rebuilt and their disk states
    // looked up again.
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { refreshVisibleRowFacts(); });
    connect(m_table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { doubleClickOnRow(index.row()); });
    // A click outside any row passes -1; the menu pops up only when prepareContextMenuForRow says
    // it has entries.
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        const QModelIndex index = m_table->indexAt(position);
        if (prepareContextMenuForRow(index.isValid() ? index.row() : -1))
            m_contextMenu->popup(m_table->viewport()->mapToGlobal(position));
    });

    m_deselectButton = makeButton(m_mainView, SelectedFilesTexts::deselectAllTitle());
    connect(m_deselectButton, &QAbstractButton::clicked, this, [this] { deselectAll(); });
    m_selectButton = makeButton(m_mainView, SelectedFilesTexts::selectAllTitle());
    connect(m_selectButton, &QAbstractButton::clicked, this, [this] { selectAll(); });
    m_cancelButton = makeButton(m_mainView, SelectedFilesTexts::cancelTitle());
    // Cancel slides the panel away; hideAnimation ignores it while a slide is under way.
    connect(m_cancelButton, &QAbstractButton::clicked, this, [this] { hideAnimation(); });
    m_removeButton = makeButton(m_mainView, SelectedFilesTexts::removeTitle());
    // The picture overlaps the title, whose leading spaces leave room for the icon.
    m_removeButton->setImagePosition(TitleButton::ImagePosition::ImageOverlaps);
    m_removeButton->setColor(Palette::bottombarRemoveButtonTextColor());
    connect(m_removeButton, &QAbstractButton::clicked, this, [this] { removeButtonPressed(); });
    // Created hidden and sized here; layoutMainView only moves it.
    m_progressBar = new ProgressBarRemover(m_mainView);
    m_progressBar->resize(kProgressBarWidth, kProgressBarHeight);
    m_progressBar->hide();

    // The panel is worked by keyboard too: its buttons take the focus from Tab (a click
    // leaves it on the list) and Space or Return press the focused one, and its list's keys
    // are the panel's own.
    for (TitleButton* button :
         {static_cast<TitleButton*>(m_sortByButton), static_cast<TitleButton*>(m_deselectButton),
          static_cast<TitleButton*>(m_selectButton), static_cast<TitleButton*>(m_cancelButton),
          static_cast<TitleButton*>(m_removeButton)})
        button->takeTabFocus();
    // Tab leaves the list for the next control instead of moving between its cells.
    m_table->setTabKeyNavigation(false);
    // Key events of the list pass through this panel's eventFilter before the table handles them.
    m_table->installEventFilter(this);
    // The panel itself never takes the focus; its table and buttons do.
    setFocusPolicy(Qt::NoFocus);
    // Called on every focus change in the application, with the widget that lost the focus and the
    // one that gained it.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* now) { keepFocusInside(old, now); });

    // Finishes the setup: the state flags, the observers and the remove button's tool tip.
    awakeFromNib();
}

// The observers capture `this`, so they are removed before the panel goes; the pending refresh
// timer is cancelled for the same reason.
SelectedFilesVC::~SelectedFilesVC() {
    NotificationCenter::defaultCenter().removeObserver(this);
    AnimationClock::instance().cancel(m_refreshTimer);
}

// Resets the run and slide flags; an index of -1 means no copy is highlighted.
void SelectedFilesVC::awakeFromNib() {
    m_animating = false;
    m_removeIsOn = false;
    m_removedSize = 0;
    m_selectedDuplicateIndex = -1;

    // The table's thin shadow is drawn by the background (SelectedFilesView): an effect on
    // the table would render it twice on every refresh of a run.
    m_mainView->setShadowedChild(m_table);

    // Posts the sort change before this panel listens: the other lists re-sort once.
    setSortByButtonTitle();

    // Each observer forwards to one method of this panel: a sort change re-sorts, a key code moves
    // the highlight, and selection changes are coalesced into one refresh.
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, AppNotification::SortingTypeChangedNotificationName(),
                       [this](const Notification&) { updateSorting(); });
    center.addObserver(this, AppNotification::KeyPressedNotificationName(),
                       [this](const Notification& note) {
                           keyPressed(AppNotification::GetKeyCodeFromNotification(note));
                       });
    center.addObserver(this, AppNotification::DuplicateItemSelectionChangedNotificationName(),
                       [this](const Notification&) { scheduleSelectionRefresh(); });
    ResultsObservers::observeFileCommands(
        this, [this] { revealInFinder(); }, [this] { getInfo(); }, [this] { openFile(); });
    center.addObserver(this, AppNotification::RemoveToTrashSettingChangedNotificationName(),
                       [this](const Notification&) { removeToTrashSettingsChanged(); });

    // The selection model exists only after the constructor's setModel, which runs before this
    // method.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    // The context menu is cleared and rebuilt on each right click in prepareContextMenuForRow.
    m_contextMenu = new QMenu(this);
    // Sets the remove button's tool tip for the current trash setting.
    removeToTrashSettingsChanged();
}

// May be null; every use of m_controller in this panel checks it first.
void SelectedFilesVC::setController(ResultsFrame* controller) {
    m_controller = controller;
}

ResultsFrame* SelectedFilesVC::controller() const {
    return m_controller;
}

// ---- Layout.

void SelectedFilesVC::resizeEvent(QResizeEvent* event) {
    // While sliding, the background keeps its animated position so a resize does not cut the slide
    // short; either way it takes the panel's full size.
    QWidget::resizeEvent(event);
    // While it slides, the background keeps its place; at rest it covers the panel.
    const QPoint origin = m_animating ? m_mainView->pos() : QPoint(0, 0);
    m_mainView->setGeometry(QRect(origin, size()));
    layoutMainView();
}

// Fixed-height strips at the top and bottom, with the table filling the rest. For an 800 × 600
// panel the table is 760 × 458 at (20, 78), and a 24 px high button sits at y = 536 + (64 − 24)/2
// = 556.
void SelectedFilesVC::layoutMainView() {
    const int w = m_mainView->width();
    const int h = m_mainView->height();
    m_titleLabel->setGeometry(kMargin, 14, w - 2 * kMargin, 28);
    m_subtitleLabel->setGeometry(kMargin, 44, w - 2 * kMargin, 18);
    // The sort button's title follows the sort type, so its width is recomputed before it is
    // placed against the right edge.
    m_sortByButton->sizeToFit();
    m_sortByButton->move(w - kMargin - m_sortByButton->width(),
                         kTopAreaHeight - m_sortByButton->height() - 6);
    m_table->setGeometry(kMargin, kTopAreaHeight, std::max(0, w - 2 * kMargin),
                         std::max(0, h - kTopAreaHeight - kBottomAreaHeight));

    const int bottomTop = h - kBottomAreaHeight;
    const auto centreY = [&](QWidget* widget) {
        return bottomTop + (kBottomAreaHeight - widget->height()) / 2;
    };
    m_deselectButton->move(kMargin, centreY(m_deselectButton));
    m_selectButton->move(m_deselectButton->geometry().right() + 16, centreY(m_selectButton));
    // The remove button is placed first because its title switches between Remove and Stop, and
    // the cancel button is placed from its x.
    m_removeButton->sizeToFit();
    m_removeButton->move(w - kMargin - m_removeButton->width(), centreY(m_removeButton));
    m_cancelButton->move(m_removeButton->x() - 16 - m_cancelButton->width(),
                         centreY(m_cancelButton));
    // The middle gap between Select All and Cancel holds the label and the progress bar; its width
    // is clamped to zero when the panel is too narrow.
    const int middleLeft = m_selectButton->geometry().right() + 16;
    const int middleWidth = std::max(0, m_cancelButton->x() - 16 - middleLeft);
    m_informativeLabel->setGeometry(middleLeft, bottomTop + 14, middleWidth, 20);
    // The progress bar is centred horizontally in the middle gap, under the label.
    m_progressBar->move(middleLeft + (middleWidth - m_progressBar->width()) / 2, bottomTop + 40);
}

// ---- Sliding.

void SelectedFilesVC::showAnimation() {
    // A call while a slide is under way is ignored; m_animating is cleared only by the animation's
    // completion callback.
    if (m_animating)
        return;
    m_animating = true;
    show();
    // The bottom bar's review tool tip is cleared while the panel is shown; hideAnimation puts it
    // back.
    if (m_controller)
        m_controller->setRemoveButtonToolTip(QString());
    const auto container = DuplicatesManager::sharedManager().duplicateContainer();
    // With no container the panel takes an empty list. A long list may arrive only two turns later
    // (see takeRemoveList).
    takeRemoveList(container ? container->buildRemoveList() : Items());

    // The background starts one full panel height above its place and slides down to (0, 0).
    m_mainView->setGeometry(0, -height(), width(), height());
    layoutMainView();
    m_mainView->update();
    ScreenAnimation::setAlphaValue(this, 1.0);
    // The ring of a control the panel covers would lie over the panel: it goes, and the
    // keys go to the panel's list once it is in place.
    if (FocusRing* ring = FocusRing::ring();
        ring && ring->target() && !isAncestorOf(ring->target()))
        ring->hide();
    // The keys are the panel's from now on, already while it slides in: the lists it is
    // about to cover never take another one.
    m_table->setFocus(Qt::OtherFocusReason);
    ScreenAnimation::animate(m_mainView, 1.0, QPoint(0, 0), kSlideMs, [this] {
        m_animating = false;
        m_mainView->update();
    });

    // Counts come from the container and are right at once; if the list arrives later,
    // takeRemoveList's last step refreshes again.
    updateAllButtonsAndLabels();
    // A run that outlived an earlier panel shows here.
    if (const auto session = RemovalSession::current())
        session->attachPanel(this);
}

// The list is taken at once when the stored sort type is not a sort type, the list is shorter than
// kOrderInStepsFrom, or a removal session exists. Otherwise it is ordered over two timer turns,
// and until the last one m_hasRemoveList keeps its earlier value, so commands see no list after a
// hide.
void SelectedFilesVC::takeRemoveList(Items items) {
    const int type = Settings::sortType();
    // A run that outlived an earlier panel reads the list as this panel attaches to it.
    if (!Settings::isSortType(type) || items.size() < kOrderInStepsFrom ||
        RemovalSession::current()) {
        // The list is put in order before it is taken in: its index is built once.
        if (Settings::isSortType(type))
            SelectedFilesSort::sortItems(items, type, Settings::sortDirection());
        m_arrRemoveList.assign(std::move(items));
        m_hasRemoveList = true;
        listChanged();
        return;
    }
    // The panel slides in at once, its list taken in once in order: the copies' keys on the
    // next turn, the order and the list on the one after.
    auto list = std::make_shared<Items>(std::move(items));
    // Null entries are dropped only on this deferred path; the immediate path keeps them, and the
    // row code skips null items.
    std::erase(*list, nullptr);
    onNextTurn([this, list] {
        const int type = Settings::sortType();
        // The sort keys are prepared for the type stored on this turn; the direction is applied
        // only on the next turn.
        auto prepared = std::make_shared<SelectedFilesSort::PreparedOrder>(
            SelectedFilesSort::PreparedOrder::prepare(*list, type));
        onNextTurn([this, list, prepared, type] {
            // Another order chosen meanwhile is taken whole.
            if (Settings::sortType() != type)
                SelectedFilesSort::sortItems(*list, Settings::sortType(),
                                             Settings::sortDirection());
            else
                prepared->apply(*list, Settings::sortDirection());
            m_arrRemoveList.assign(std::move(*list));
            m_hasRemoveList = true;
            listChanged();
            updateAllButtonsAndLabels();
        });
    });
}

// Each call bumps m_orderSteps, and a step runs only if the counter still equals its own value
// when the timer fires. So a later onNextTurn, or hideAnimation's bump, cancels a pending step.
// Step 1 schedules step 2 from inside its own run, which takes the next value and stays valid. The
// timer is tied to `this`, so it does not fire after the panel is gone.
void SelectedFilesVC::onNextTurn(std::function<void()> step) {
    const quint64 steps = ++m_orderSteps;
    QTimer::singleShot(1, this, [this, steps, step = std::move(step)] {
        if (steps == m_orderSteps)
            step();
    });
}

void SelectedFilesVC::hideAnimation() {
    // Ignored while a slide is under way, as in showAnimation.
    if (m_animating)
        return;
    m_animating = true;
    // An order still under way lists nothing any more.
    ++m_orderSteps;
    if (m_controller)
        m_controller->setRemoveButtonToolTip(SelectedFilesTexts::reviewAndRemoveToolTip());
    // After sliding up by its own height the panel hides, drops its rows and asks the controller
    // to remove it.
    ScreenAnimation::animate(m_mainView, 1.0, QPoint(0, -height()), kSlideMs, [this] {
        m_animating = false;
        hide();
        m_arrRemoveList.clear();
        if (m_controller)
            m_controller->removeSelectedView();
    });
    // The list is gone for every command at once; the rows stay painted while they slide.
    m_hasRemoveList = false;
}

// ---- Labels and buttons.

void SelectedFilesVC::setButtonEnabled(WhiteTitleButton* button, bool enabled) {
    // A disabled button is also drawn at half opacity.
    button->setDisabled(!enabled);
    ScreenAnimation::setAlphaValue(button, enabled ? 1.0 : 0.5);
}

// Refreshes the label and the buttons from the container: n is the number of copies in the remove
// list, `folders` the selected copies of the folder category, and `size` their total. The label
// shows only when something is selected or a run has freed space. During a run every button but
// Remove, which becomes Stop, is disabled.
void SelectedFilesVC::updateAllButtonsAndLabels() {
    const auto container = DuplicatesManager::sharedManager().duplicateContainer();
    std::uint64_t n = 0, folders = 0, size = 0;
    if (container) {
        n = container->getItemsCountInRemoveList();
        if (const auto category = container->getCategoryWithType(DuplicatesCategoryTypeFolder))
            folders = category->getCountOfActualSelectedItems();
        size = container->getRemoveListTotalSize();
    }
    m_informativeLabel->setText(
        SelectedFilesTexts::informativeLabel(n, folders, size, m_removeIsOn, m_removedSize));
    reloadTable();
    m_informativeLabel->setVisible(size != 0 || m_removedSize != 0);

    const std::size_t listed = removeList().size();
    setButtonEnabled(m_deselectButton, n != 0 && !m_removeIsOn);
    // Select All is enabled only when the listed count differs from n; for example, 10 listed and
    // 10 in the remove list disables it.
    setButtonEnabled(m_selectButton, listed != n && !m_removeIsOn);
    setButtonEnabled(m_cancelButton, !m_removeIsOn);
    setButtonEnabled(m_removeButton, n != 0);

    m_removeButton->setTitle(m_removeIsOn ? SelectedFilesTexts::stopTitle()
                                          : SelectedFilesTexts::removeTitle());
    m_removeButton->setImage(m_removeIsOn ? QStringLiteral("dark_btn_stopdelete")
                                          : QStringLiteral("dark_btn_Remove"));
    m_removeButton->setAlternateImage(m_removeIsOn ? QStringLiteral("dark_btn_stopdelete_click")
                                                   : QStringLiteral("dark_btn_Remove_click"));
    // The layout is redone only when the new title or image changed the button's preferred size.
    if (m_removeButton->size() != m_removeButton->sizeHint())
        layoutMainView();
    m_removeButton->update();
}

void SelectedFilesVC::scheduleSelectionRefresh() {
    // Every change of a batch, and several batches in one turn, are answered once.
    m_refresh.request();
}

void SelectedFilesVC::removeToTrashSettingsChanged() {
    // The tool tip says whether removal goes to the Trash or deletes at once, following the
    // current setting.
    m_removeButton->setToolTip(Settings::moveCleanedDuplicatesToTheTrashCan()
                                   ? SelectedFilesTexts::removeToTrashToolTip()
                                   : SelectedFilesTexts::removeInstantlyToolTip());
}

// ---- Rows.

void SelectedFilesVC::listChanged() {
    // The model is told first so its row count matches the new list before the visible rows are
    // measured.
    m_model->listChanged();
    refreshVisibleRowFacts();
}

void SelectedFilesVC::reloadTable() {
    // Cached for cellConfigurationForRow, which runs on every paint and so does not read the
    // setting each time.
    m_allowAllCopies = Settings::allowRemovingAllDuplicateCopies();
    refreshVisibleRowFacts();
    m_table->reloadData();
}

void SelectedFilesVC::refreshVisibleRowFacts() {
    // Rebuilds the visible rows' facts from the states already known and asks for fresh states of
    // those copies.
    m_diskStates.request(rowFactsFromKnownStates());
}

// The rows on screen as the copies' last known disk states show them; answers the copies
// of those rows, for a new look-up. Reads nothing from disk: painting, a reload or a tick of
// a run never wait on a disk that does not answer.
SelectedFilesVC::Items SelectedFilesVC::rowFactsFromKnownStates() {
    // First and last rows come from the viewport's top and bottom. When the bottom lies past the
    // last row, the last row is estimated from the row height; were kRowHeight 40 with a 300 px
    // viewport starting at row 0, that gives min(count − 1, 8).
    m_rowFacts.clear();
    Items shown;
    const int count = m_model->rowCount();
    if (count == 0)
        return shown;
    int first = m_table->rowAt(0);
    int last = m_table->rowAt(m_table->viewport()->height() - 1);
    if (first < 0)
        first = 0;
    if (last < 0)
        last =
            std::min(count - 1,
                     first + m_table->viewport()->height() / SelectedFilesCellView::kRowHeight + 1);
    for (int row = first; row <= last && row < count; ++row) {
        const auto item = m_arrRemoveList.at(std::size_t(row));
        // Null items get no facts and are not looked up.
        if (!item)
            continue;
        RowFacts facts;
        const auto state = m_diskStates.stateOf(item.get());
        facts.disabled = state && state->gone;
        // Until the disk has answered, the time the scan saw.
        const std::optional<std::int64_t> timeNs =
            state ? (state->gone ? std::optional<std::int64_t>() : state->modificationTimeNs)
                  : item->getScannedModificationTimeNs();
        if (timeNs)
            facts.date = DateText::shortStringDate(
                QDateTime::fromMSecsSinceEpoch(*timeNs / 1000000, Qt::UTC));
        // Facts are keyed by item pointer, so they follow a copy even when its row number changes.
        m_rowFacts.insert(item.get(), facts);
        shown.push_back(item);
    }
    return shown;
}

void SelectedFilesVC::diskStatesChanged() {
    // The returned list is dropped here, so new answers trigger a repaint and no new look-up.
    rowFactsFromKnownStates();
    m_table->viewport()->update();
}

SelectedFilesCellView::CellConfiguration SelectedFilesVC::cellConfigurationForRow(int row) const {
    // Painting reads the rows on screen even while the list is logically gone (sliding out).
    const auto item = row >= 0 ? m_arrRemoveList.at(std::size_t(row)) : nullptr;
    const RowFacts facts = item ? m_rowFacts.value(item.get()) : RowFacts();
    return SelectedFilesCellView::configure(item.get(), row, m_selectedDuplicateIndex, m_removeIsOn,
                                            m_allowAllCopies, facts.disabled, facts.date);
}

bool SelectedFilesVC::isRowDisabled(int row) const {
    const auto item = itemAt(row);
    // A row with no copy, out of range or after the list was dropped, counts as disabled.
    return !item || m_rowFacts.value(item.get()).disabled;
}

const SelectedFilesVC::Items& SelectedFilesVC::removeList() const {
    return m_hasRemoveList ? m_arrRemoveList.items() : emptyItems();
}

std::shared_ptr<DuplicateItem> SelectedFilesVC::itemAt(qint64 row) const {
    const Items& list = removeList();
    // Negative or too-large rows give null, so the index -1 means nothing is highlighted.
    return row >= 0 && row < qint64(list.size()) ? list[std::size_t(row)] : nullptr;
}

std::shared_ptr<DuplicateItem> SelectedFilesVC::highlightedItem() const {
    return itemAt(m_selectedDuplicateIndex);
}

bool SelectedFilesVC::isSelectedFileExists() const {
    // As last seen by the look-ups: asked by the menus, it must not wait on a disk.
    const auto item = highlightedItem();
    if (!item)
        return false;
    const auto state = m_diskStates.stateOf(item.get());
    // A copy whose state is still unknown counts as existing.
    return !(state && state->gone);
}

// ---- Selection commands.

void SelectedFilesVC::checkboxPressed(int row) {
    // Any selection change resets the freed size, so the label counts the selection again.
    m_removedSize = 0;
    const auto item = itemAt(row);
    if (!item)
        return;
    if (item->isSelected()) {
        item->deselectItem();
        return;
    }
    const auto group = item->getGroup();
    // Selecting this copy would select every copy of its group. For example, with 3 copies of
    // which 2 are selected, 2 + 1 == 3 makes this the last copy.
    const bool lastCopy =
        group && group->getSelectedCountWithDuplicatesFolderContent() + 1 == group->getTotalCount();
    if (!lastCopy) {
        item->selectItemForced(false);
        return;
    }
    // Without the allow-all-copies setting the last copy stays unselected and nothing is asked.
    if (!Settings::allowRemovingAllDuplicateCopies())
        return;
    if (!Settings::showRemoveLastInCategoriesMessage()) {
        item->selectItemForced(true);
        return;
    }
    selectLastCopyForced(item);
}

// The box is window-modal and deletes itself on close. The copy is held weakly, so Ok does nothing
// if the copy is gone by then. The "do not show again" tick is saved only on Ok, and the labels
// refresh on either answer.
void SelectedFilesVC::selectLastCopyForced(const std::shared_ptr<DuplicateItem>& item) {
    const FileSystemItem* node = item->getFileSystemItem();
    auto* box =
        new QMessageBox(QMessageBox::NoIcon, QString(), SelectedFilesTexts::lastCopyMessage(),
                        QMessageBox::Ok | QMessageBox::Cancel, window());
    box->setObjectName(QStringLiteral("removeLastCopyConfirmation"));
    box->setInformativeText(SelectedFilesTexts::lastCopyInformative(
        node && node->isDir(), node ? node->displayName() : QString()));
    box->setCheckBox(new QCheckBox(SelectedFilesTexts::doNotShowAgain(), box));
    ShownText::showPlain(box);
    // Return must never be the key that lets a group's last copy go.
    box->setDefaultButton(QMessageBox::Cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    std::weak_ptr<DuplicateItem> weak = item;
    connect(box, &QMessageBox::finished, this, [this, box, weak](int result) {
        if (result == QMessageBox::Ok) {
            if (const auto copy = weak.lock())
                copy->selectItemForced(true);
            if (box->checkBox()->isChecked())
                Settings::setShowRemoveLastInCategoriesMessage(false);
        }
        updateAllButtonsAndLabels();
    });
    box->open();
}

void SelectedFilesVC::disabledCheckboxPressed(int row, const QRect& checkboxRect) {
    // Shows the allow-all-copies window at the screen point computed from the checkbox's
    // rectangle; the row is not used.
    Q_UNUSED(row);
    AllowRemovingAllCopiesWC::showControllerAtPosition(
        AllowRemovingAllCopiesWC::screenPointForRect(checkboxRect), window());
}

void SelectedFilesVC::selectAll() {
    m_removedSize = 0;
    // The selections between Begin and End are made as one group, and the labels refresh once at
    // the end.
    DuplicatesGroup::BeginSelectionGroup();
    for (const auto& item : removeList())
        item->selectItemForced(false);
    DuplicatesGroup::EndSelectionGroup();
    updateAllButtonsAndLabels();
}

void SelectedFilesVC::deselectAll() {
    m_removedSize = 0;
    DuplicatesGroup::BeginSelectionGroup();
    for (const auto& item : removeList())
        item->deselectItem();
    DuplicatesGroup::EndSelectionGroup();
    updateAllButtonsAndLabels();
}

// ---- The sort menu (the rest of the sorting is in SelectedFilesVCSorting.cpp).

void SelectedFilesVC::validateSortMenu() {
    int type = Settings::sortType();
    if (type == Settings::SortTypeTotalSize || type == Settings::SortTypeCount)
        type = 0;
    const int direction = Settings::sortDirection();
    for (QAction* action : m_sortMenu->actions()) {
        if (action->isSeparator())
            continue;
        action->setChecked(false);
        const QString title = action->text();
        // Total Size and Count belong to the group lists; here they are shown but disabled.
        action->setEnabled(title != QLatin1String("Total Size") && title != QLatin1String("Count"));
        for (const SortEntry& entry : kSortEntries)
            if (title == QLatin1String(entry.title) && entry.type >= 0 && entry.type == type)
                action->setChecked(true);
        if ((title == QLatin1String("Ascending") && direction == 0) ||
            (title == QLatin1String("Descending") && direction == 1))
            action->setChecked(true);
    }
}

// ---- The highlighted copy.

void SelectedFilesVC::keyPressed(quint16 keyCode) {
    // The highlight moves without touching the table's selection. Down from -1 gives 0 and stops
    // at the last row; Up stops at 0, so it also highlights the first row when nothing was
    // highlighted. On an empty list Down leaves -1.
    const qint64 count = qint64(removeList().size());
    if (keyCode == kDownArrow)
        m_selectedDuplicateIndex = std::min(m_selectedDuplicateIndex + 1, count - 1);
    else if (keyCode == kUpArrow)
        m_selectedDuplicateIndex = std::max<qint64>(m_selectedDuplicateIndex - 1, 0);
    if (m_selectedDuplicateIndex >= 0 && m_selectedDuplicateIndex < m_model->rowCount())
        m_table->scrollTo(m_model->index(int(m_selectedDuplicateIndex), 0));
    reloadTable();
}

void SelectedFilesVC::tableViewSelectionDidChange() {
    // Single selection mode, so the first selected row is the only one; no selection gives -1.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    m_selectedDuplicateIndex = rows.isEmpty() ? -1 : rows.first().row();
    reloadTable();
}

// The menu is rebuilt only when no slide or run is under way and the window is active. Preview,
// reveal and properties are disabled for a copy last seen gone. The returned value says whether
// there is anything to pop up.
bool SelectedFilesVC::prepareContextMenuForRow(int clickedRow) {
    const bool windowIsKey = window()->isActiveWindow();
    if (!m_animating && !m_removeIsOn && windowIsKey) {
        m_contextMenu->clear();
        if (const auto item = itemAt(clickedRow)) {
            const auto state = m_diskStates.stateOf(item.get());
            const bool gone = state && state->gone;
            QAction* change =
                m_contextMenu->addAction(item->isSelected() ? QStringLiteral("Deselect")
                                                            : QStringLiteral("Select for Removal"));
            connect(change, &QAction::triggered, this, [this] { changeDuplicateSelection(); });
            m_contextMenu->addSeparator();
            QAction* preview = m_contextMenu->addAction(QStringLiteral("Show Preview"));
            connect(preview, &QAction::triggered, this,
                    [this] { doubleClickOnRow(int(m_selectedDuplicateIndex)); });
            QAction* reveal = m_contextMenu->addAction(QStringLiteral("Show in File Manager"));
            connect(reveal, &QAction::triggered, this, [this] { revealInFinder(); });
            QAction* info = m_contextMenu->addAction(QStringLiteral("Properties"));
            connect(info, &QAction::triggered, this, [this] { getInfo(); });
            for (QAction* action : {preview, reveal, info})
                action->setEnabled(!gone);
        }
    }
    if (!windowIsKey)
        return false;
    m_selectedDuplicateIndex = clickedRow;
    // Selecting or clearing the row fires tableViewSelectionDidChange, which overwrites the index;
    // the next assignment puts back the clicked row, even -1 or one out of range.
    if (clickedRow >= 0 && clickedRow < m_model->rowCount())
        m_table->selectRow(clickedRow);
    else
        m_table->clearSelection();
    m_selectedDuplicateIndex = clickedRow;
    reloadTable();
    return !m_contextMenu->isEmpty();
}

void SelectedFilesVC::changeDuplicateSelection() {
    // Acts on the highlighted copy; selecting it here asks no last-copy question and passes the
    // allow-all-copies setting.
    const auto item = highlightedItem();
    if (!item)
        return;
    if (item->isSelected())
        item->deselectItem();
    else
        item->selectItemForced(Settings::allowRemovingAllDuplicateCopies());
}

void SelectedFilesVC::doubleClickOnRow(int clickedRow) {
    // Ignored during a run; otherwise previews the copy's file by its path.
    if (m_removeIsOn)
        return;
    const auto item = itemAt(clickedRow);
    if (!item)
        return;
    QuickLookController::sharedQuickLookController().setFileItemByPath(item->getFileItemPath());
    QuickLookController::showPreviewPanel();
}

void SelectedFilesVC::revealInFinder() {
    // Reveal, properties and open all act on the highlighted copy and do nothing without one or
    // without its file system item.
    const auto item = highlightedItem();
    if (item && item->getFileSystemItem())
        FileManagerReveal::revealPath(item->getFileSystemItem()->path());
}

void SelectedFilesVC::revealInFinderPressed(int row) {
    // A row's reveal button highlights its row first, so revealInFinder acts on that copy.
    m_selectedDuplicateIndex = row;
    reloadTable();
    revealInFinder();
}

void SelectedFilesVC::getInfo() {
    const auto item = highlightedItem();
    if (item && item->getFileSystemItem())
        FileManagerReveal::showItemProperties(item->getFileSystemItem()->path());
}

void SelectedFilesVC::openFile() {
    const auto item = highlightedItem();
    if (item && item->getFileSystemItem())
        OpenWithApplications::openFile(item->getFileSystemItem()->path());
}
