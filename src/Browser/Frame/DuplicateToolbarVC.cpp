/*
 * Builds and runs the results screen's toolbar: a row of view pills (one per kLooks entry) inside
 * a ToolbarView, a mini bar under every pill but the first, a Back button, and a sort button with
 * a popup menu of keys and directions. A pill press checks the shared DuplicatesManager container
 * for content, makes that pill the selected one and tells the delegate which view to show.
 * makeSelectedButton then recolours every pill, shows or hides the sort button and refits the row.
 * The bars are recomputed from category totals through the paced QueuedRefresh, which calls
 * refresh. Sort choices go to Settings, and resizes refit the pills and rewrite Back's rectangle
 * in the manager's frames array.
 */
#include "DuplicateToolbarVC.h"
#include "Browser/Common/SortChoice.h"

#include "Browser/Frame/ProgressBarMini.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/Frame/ToolbarView.h"
#include "Categories/AppNotification.h"
#include "Categories/Settings.h"
#include "Platform/NotificationCenter.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesHeaps.h"
#include "Results/DuplicatesManager.h"
#include "Toolkit/BlueTitleButton.h"
#include "Toolkit/CategoryLooks.h"
#include "Toolkit/DarkImageName.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/Palette.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMetaObject>

#include <algorithm>

#include <cmath>

namespace {

constexpr int kButtonWidth = 84;
constexpr int kOthersWidth = 103;
// The pill height is the row's span: 57 − 30 = 27 points.
constexpr int kButtonHeight = DuplicateToolbarVC::kPillRowBottom - DuplicateToolbarVC::kStripTop;
constexpr int kBarWidth = 60;
constexpr int kBarHeight = 8;
constexpr int kStripHeight = 72;

using CategoryLooks::kLooks;

// A button's width in a row that has room for every title: the Others pill is wider.
int naturalWidth(std::size_t position) {
    return kLooks[position].type == DuplicatesCategoryTypeOther ? kOthersWidth : kButtonWidth;
}

// The sort keys, in the order of their numbers, then the two directions.
const std::array<const char*, 9> kSortItems = {
    "Size", "Total Size", "Type", "Name", "Count", "Selected", "Path", "Ascending", "Descending"};
constexpr int kSortKeyCount = Settings::kSortTypeCount;
static_assert(kSortItems.size() == kSortKeyCount + 2, "a menu item for each sort key");
// With the seven keys the static_assert demands, Ascending is menu index 7 and Descending 8; the
// constructor puts a separator before index 7.
constexpr int kAscendingItem = kSortKeyCount;
constexpr int kDescendingItem = kSortKeyCount + 1;

// Fetched anew on every call; each caller treats a null container as having no results.
std::shared_ptr<DuplicatesContainer> container() {
    return DuplicatesManager::sharedManager().duplicateContainer();
}

QString darkName(const char* name) {
    return DarkImageName::prependDarkPrefixIfNeeded(QLatin1String(name));
}

// The sort button's width with the widest of its titles (the titles and the font never
// change, so it is measured once). The category pills keep left of it, so that the row
// stays where it is when the title changes with the view.
int widestSortButton(BlueTitleButton* button, int& measured) {
    // A positive cached width is returned at once. The first call measures by trying each key's
    // title on the button itself.
    if (measured > 0)
        return measured;
    const QString shown = button->title();
    int widest = 0;
    for (int sortType = 0; sortType < kSortKeyCount; ++sortType) {
        // Passes false so that the similars remapping never narrows the set of titles tried; the
        // title shown before is restored below, so measuring leaves no visible change.
        button->setTitle(DuplicateToolbarVC::sortButtonTitle(sortType, false));
        widest = std::max(widest, button->sizeHint().width());
    }
    button->setTitle(shown);
    measured = widest;
    return widest;
}

// The pills' title size, and the least it steps down to in a window too narrow for it.
constexpr qreal kPillPoints = 13;
// fitButtonsToWidth steps down from 13 in half points and stops at 9, so at most eight steps.
constexpr qreal kLeastPillPoints = 9;
// A pill's room on either side of its title.
constexpr int kPillTitleMargin = 8;

// A zero total counts as 1, so an empty category gives 0 instead of dividing by zero. Example:
// part 300 of total 1200 gives 0.25.
float share(std::uint64_t part, std::uint64_t total) {
    return static_cast<float>(static_cast<double>(part) / static_cast<double>(total ? total : 1));
}

} // namespace

DuplicateToolbarVC::DuplicateToolbarVC(QWidget* parent) : QWidget(parent) {
    setObjectName(QLatin1String(kInterfaceName));
    m_viewWithButtons = new ToolbarView(this);
    int x = 0;
    // Pills are laid end to end at their natural widths. Index i ties kLooks[i] to m_buttons[i],
    // and the lambda captures i, so buttonPressed receives the table position.
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        auto* button = new WhiteTitleButton(m_viewWithButtons);
        button->setTitle(QLatin1String(kLooks[i].title));
        button->setImagePosition(TitleButton::ImagePosition::ImageOverlaps);
        button->setImage(darkName(kLooks[i].toolbarImage));
        const int w = naturalWidth(i);
        button->setGeometry(x, 0, w, kButtonHeight);
        x += w;
        m_buttons[i] = button;
        connect(button, &QAbstractButton::clicked, this,
                [this, i, button] { buttonPressed(static_cast<int>(i), button); });
    }
    // The strip starts as wide as the natural widths summed; fitButtonsToWidth later resizes it.
    m_viewWithButtons->resize(x, kStripHeight);
    for (std::size_t i = 0; i < m_bars.size(); ++i) {
        m_bars[i] = new ProgressBarMini(m_viewWithButtons);
        m_bars[i]->resize(kBarWidth, kBarHeight);
        // Bars start at x 0, 5 points below the pills (y 32). alignProgressBars centres each one
        // under its pill.
        m_bars[i]->move(0, kButtonHeight + 5);
    }

    m_backButton = new WhiteTitleButton(this);
    m_backButton->setTitle(QStringLiteral("Back"));
    m_backButton->sizeToFit();
    connect(m_backButton, &QAbstractButton::clicked, this, [this] { backButtonPressed(); });

    m_sortByButton = new BlueTitleButton(this);
    connect(m_sortByButton, &QAbstractButton::clicked, this, [this] { sortByPressed(); });
    m_sortMenu = new QMenu(this);
    // The sort key and the direction are each one choice of several: radio marks.
    auto* keys = new QActionGroup(m_sortMenu);
    auto* directions = new QActionGroup(m_sortMenu);
    // ExclusiveOptional allows at most one checked item per group and lets a checked one be
    // unchecked; validateMenu sets every tick again anyway.
    for (auto* group : {keys, directions})
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (std::size_t i = 0; i < kSortItems.size(); ++i) {
        const int item = int(i);
        if (item == kAscendingItem)
            m_sortMenu->addSeparator();
        QAction* action = m_sortMenu->addAction(QLatin1String(kSortItems[i]));
        action->setCheckable(true);
        (item < kSortKeyCount ? keys : directions)->addAction(action);
        // item is captured by value. Indices below kSortKeyCount are keys passed to
        // tryToSetSortType, and 7 and 8 set the direction. Either way the button is retitled
        // afterwards.
        connect(action, &QAction::triggered, this, [this, item] {
            if (item < kSortKeyCount)
                tryToSetSortType(item);
            else
                Settings::setSortDirection(item == kAscendingItem
                                               ? Settings::SortDirectionAscending
                                               : Settings::SortDirectionDescending);
            setSortByButtonTitle();
        });
    }
    // The ticks are rebuilt on every showing, whatever opened the menu.
    connect(m_sortMenu, &QMenu::aboutToShow, this, [this] { validateMenu(); });

    // Starts with no pill selected. Every pill gets its normal or disabled look, the sort button
    // stays visible, and the row is fitted.
    makeSelectedButton(nullptr);
    auto& center = NotificationCenter::defaultCenter();
    // The bars of a large result take a while (the similar folders' totals): a command
    // over a million copies refreshes them a few times a second, not after every slice.
    m_refresh.setPaced(true);
    m_refresh.observeResultChanges();
    // Sort changes announced through the notification centre retitle the button; the destructor
    // removes this observer.
    center.addObserver(this, AppNotification::SortingTypeChangedNotificationName(),
                       [this](const Notification&) { updateSortButtonTitle(); });
    // The bars come on the next turn: over a million copies their totals take tens of
    // milliseconds, which would add to the overview's own work in the turn that makes the
    // results screen (it fades in, so nothing shows the bars' empty first frame).
    m_refresh.request();
    // Titles the button for the stored sort key before the first layout; alignProgressBars then
    // places the bars under the fitted pills.
    setSortByButtonTitle();
    alignProgressBars();
}

DuplicateToolbarVC::~DuplicateToolbarVC() {
    // Unregisters so that the lambdas capturing this are not called after destruction.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void DuplicateToolbarVC::setController(SelectDuplicatesVC* controller) {
    m_controller = controller;
}

SelectDuplicatesVC* DuplicateToolbarVC::controller() const {
    // m_controller is a QPointer, so this returns null once the controller is destroyed, or when
    // the stored widget is not a SelectDuplicatesVC.
    return qobject_cast<SelectDuplicatesVC*>(m_controller.data());
}

// ---- Switching views.

bool DuplicateToolbarVC::hasCategoryAnyDuplicates(int type) {
    // False for a null container or a type with no category; otherwise decided by the count, not
    // the size.
    auto c = container();
    auto category = c ? c->getCategoryWithType(type) : nullptr;
    return category && category->getTotalCount() > 0;
}

bool DuplicateToolbarVC::hasHeaps() {
    auto c = container();
    // Similar folders count as present only when the heaps' total size is above zero.
    return c && c->getHeaps() && c->getHeaps()->getTotalHeapsSize() > 0;
}

void DuplicateToolbarVC::buttonPressed(int index, WhiteTitleButton* sender) {
    // Ignored during a removal and on a repeated press of the selected pill.
    if (m_removeIsOn || (sender && sender == m_selectedButton))
        return;
    const int type = kLooks[index].type;
    const bool category = CategoryLooks::isCategoryPosition(index);
    // An empty category or absent heaps leaves the selection and the delegate untouched.
    if (category && !hasCategoryAnyDuplicates(type))
        return;
    if (type == CategoryLooks::kSimilars && !hasHeaps())
        return;
    // For a category position the table's own pill is selected whatever sender was passed; for the
    // other views the sender is selected as given.
    makeSelectedButton(category ? m_buttons[index] : sender);
    // The selection changes even when no delegate is set.
    if (!m_delegate)
        return;
    if (type == CategoryLooks::kOverview)
        m_delegate->overviewPressed();
    else if (type == CategoryLooks::kSimilars)
        m_delegate->heapsPressed();
    else
        m_delegate->categoryPressed(type);
}

void DuplicateToolbarVC::viewButtonPressed(int type, WhiteTitleButton* sender) {
    const int position = CategoryLooks::positionOfType(type);
    // positionOfType returns a negative position for a type the table lacks, and such presses are
    // dropped.
    if (position >= 0)
        buttonPressed(position, sender);
}

void DuplicateToolbarVC::overviewButtonPressed(WhiteTitleButton* s) {
    viewButtonPressed(CategoryLooks::kOverview, s);
}
void DuplicateToolbarVC::allFilesButtonPressed(WhiteTitleButton* s) {
    viewButtonPressed(CategoryLooks::kAllFiles, s);
}
void DuplicateToolbarVC::picturesButtonPressed(WhiteTitleButton* s) {
    viewButtonPressed(DuplicatesCategoryTypeImage, s);
}
void DuplicateToolbarVC::moviesButtonPressed(WhiteTitleButton* s) {
    viewButtonPressed(DuplicatesCategoryTypeVideo, s);
}
void DuplicateToolbarVC::musicButtonPressed(WhiteTitleButton* s) {
    viewButtonPressed(DuplicatesCategoryTypeMusic, s);
}
void DuplicateToolbarVC::documentsButtonPressed(WhiteTitleButton* s) {
    viewButtonPressed(DuplicatesCategoryTypeDocument, s);
}
void DuplicateToolbarVC::archivesButtonPressed(WhiteTitleButton* s) {
    viewButtonPressed(DuplicatesCategoryTypeArchive, s);
}
void DuplicateToolbarVC::othersButtonPressed(WhiteTitleButton* s) {
    viewButtonPressed(DuplicatesCategoryTypeOther, s);
}
void DuplicateToolbarVC::foldersButtonPressed(WhiteTitleButton* s) {
    viewButtonPressed(DuplicatesCategoryTypeFolder, s);
}
void DuplicateToolbarVC::heapsButtonPressed(WhiteTitleButton* s) {
    viewButtonPressed(CategoryLooks::kSimilars, s);
}

void DuplicateToolbarVC::pressButtonForCategoryType(int type) {
    // Only All Files and real category types pass; the overview and similars types are ignored.
    if (type == CategoryLooks::kAllFiles || DuplicatesCategoryTypes::isCategory(type))
        viewButtonPressed(type, m_buttons[CategoryLooks::positionOfType(type)]);
}

WhiteTitleButton* DuplicateToolbarVC::buttonOfType(int type) const {
    // The position is not checked, so type must be one the table holds.
    return m_buttons[CategoryLooks::positionOfType(type)];
}

ProgressBarMini* DuplicateToolbarVC::progressBar(int type) const {
    // Every view but the overview has a bar, in the buttons' order.
    return m_bars[CategoryLooks::positionOfType(type) - 1];
}

void DuplicateToolbarVC::setRemoveIsOn(bool on) {
    m_removeIsOn = on;
    // Reapplies every pill's state around the current selection, so both turning on and turning
    // off take effect at once.
    makeSelectedButton(m_selectedButton);
}

void DuplicateToolbarVC::backButtonPressed() {
    if (m_removeIsOn)
        return;
    // Back does nothing during a removal, matching its disabled look.
    NotificationCenter::defaultCenter().post(QStringLiteral("BackToInterimScreen"));
}

bool DuplicateToolbarVC::passesRule(int index) const {
    const int type = kLooks[index].type;
    if (type == CategoryLooks::kOverview)
        return true;
    // All Files is judged by the summed sizes of all categories, where a single category is judged
    // by its count.
    if (type == CategoryLooks::kAllFiles) {
        std::uint64_t total = 0;
        for (int t = 0; t < DuplicatesCategoryTypes::kCount; ++t) {
            auto c = container();
            if (auto category = c ? c->getCategoryWithType(t) : nullptr)
                total += category->getTotalSize();
        }
        return total > 0;
    }
    if (type == CategoryLooks::kSimilars)
        return hasHeaps();
    return hasCategoryAnyDuplicates(type);
}

void DuplicateToolbarVC::makeSelectedButton(WhiteTitleButton* button) {
    // Stored first, because validateMenu and updateSortButtonTitle read it through isSimilarsView.
    m_selectedButton = button;
    m_sortByButton->setVisible(true);
    validateMenu();
    updateSortButtonTitle();
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        WhiteTitleButton* b = m_buttons[i];
        if (kLooks[i].type == DuplicatesCategoryTypeOther)
            b->resize(kOthersWidth, b->height());
        if (b == button) {
            b->setImage(darkName(kLooks[i].toolbarSelectedImage));
            setSelectedStateFor(b);
            // The overview has no sort, so the sort button hides while it is selected.
            if (kLooks[i].type == CategoryLooks::kOverview)
                m_sortByButton->setVisible(false);
        } else {
            b->setImage(darkName(kLooks[i].toolbarImage));
            setNormalStateFor(b);
        }
        // The selected button keeps its look; either way no press goes through.
        if (m_removeIsOn && b != button)
            setDisabledStateFor(b);
        else if (m_removeIsOn)
            b->setDisabled(true);
    }
    m_backButton->setDisabled(m_removeIsOn);
    // The Others pill's own width holds where the row has it; in a narrow window the row
    // gives every pill its share again.
    fitButtonsToWidth();
    m_viewWithButtons->update();
}

void DuplicateToolbarVC::setNormalStateFor(WhiteTitleButton* button) {
    button->setDisabled(false);
    // The heaps pill has its own text colour.
    const bool heaps = button == heapsButton();
    button->setColor(heaps ? Palette::toolbarHeapButtonTextColor()
                           : Palette::toolbarButtonsTextColor());
    // The button must be one of m_buttons; its position is what passesRule reads.
    const auto index = std::find(m_buttons.begin(), m_buttons.end(), button) - m_buttons.begin();
    // A view with nothing to show overrides the normal look with the disabled one.
    if (!passesRule(static_cast<int>(index)))
        setDisabledStateFor(button);
}

void DuplicateToolbarVC::setSelectedStateFor(WhiteTitleButton* button) {
    button->setDisabled(false);
    button->setColor(Palette::toolbarSelectedButtonTextColor());
    // All Files and the categories' pills overlap their neighbours a little.
    for (int i = 0; i < CategoryLooks::kViewCount; ++i)
        if (kLooks[i].type == CategoryLooks::kAllFiles || CategoryLooks::isCategoryPosition(i))
            m_buttons[i]->raise();
    button->raise();
}

void DuplicateToolbarVC::setDisabledStateFor(WhiteTitleButton* button) {
    button->setDisabled(true);
    // The heaps pill keeps its own colour at half opacity rather than using the shared disabled
    // colour.
    if (button == heapsButton()) {
        QColor color = Palette::toolbarHeapButtonTextColor();
        color.setAlphaF(0.5f);
        button->setColor(color);
    } else {
        button->setColor(Palette::toolbarButtonsDisabledTextColor());
    }
}

// ---- Mini bars.

void DuplicateToolbarVC::updateProgressBarWithType(ProgressBarMini* bar, int type) {
    auto c = container();
    auto category = c ? c->getCategoryWithType(type) : nullptr;
    // A type with no category hides its bar.
    if (!category) {
        bar->setVisible(false);
        return;
    }
    const std::uint64_t total = category->getTotalSize();
    const std::uint64_t green = category->getTotalGreenSize();
    const std::uint64_t red = category->getTotalRedSize();
    // Fractions of the category's total size, plus the selected bytes. Example: total 1000, green
    // 250, blue 100, red 50 gives 0.25, 0.1, 0.05 and 300.
    bar->setSelectedProgressUndeletableProgressSelectedUndeletableProgressWithTotalSelectedSize(
        share(green, total), share(category->getTotalBlueSize(), total), share(red, total),
        green + red);
    // A category holding size but no copies stays hidden.
    bar->setVisible(category->getTotalCount() > 0);
}

void DuplicateToolbarVC::updateProgressBars() {
    auto c = container();
    std::uint64_t green = 0, blue = 0, red = 0;
    for (int t = 0; c && t < DuplicatesCategoryTypes::kCount; ++t) {
        if (auto category = c->getCategoryWithType(t)) {
            green += category->getTotalGreenSize();
            blue += category->getTotalBlueSize();
            red += category->getTotalRedSize();
        }
    }
    // The All Files bar sums the categories' colours but divides by the container's all-files
    // size; its visibility is not changed here.
    const std::uint64_t all = c ? c->getAllFilesSize() : 0;
    progressBar(CategoryLooks::kAllFiles)
        ->setSelectedProgressUndeletableProgressSelectedUndeletableProgressWithTotalSelectedSize(
            share(green, all), share(blue, all), share(red, all), green + red);
    for (int t = 0; t < DuplicatesCategoryTypes::kCount; ++t)
        updateProgressBarWithType(progressBar(t), t);
    std::uint64_t heapsTotal = 0, hg = 0, hb = 0, hr = 0;
    // Without heaps all four values stay 0, so the similars bar gets zero fractions and is hidden.
    if (c && c->getHeaps()) {
        heapsTotal = c->getHeaps()->getTotalHeapsSize();
        c->getHeaps()->calculateTotalGreenSize(&hg, &hb, &hr);
    }
    progressBar(CategoryLooks::kSimilars)
        ->setSelectedProgressUndeletableProgressSelectedUndeletableProgressWithTotalSelectedSize(
            share(hg, heapsTotal), share(hb, heapsTotal), share(hr, heapsTotal), hg + hr);
    progressBar(CategoryLooks::kSimilars)->setVisible(heapsTotal > 0);
}

void DuplicateToolbarVC::alignProgressBars() {
    for (std::size_t i = 0; i < m_bars.size(); ++i) {
        // Bar i sits under pill i + 1, since the overview pill has no bar.
        const QRect f = m_buttons[i + 1]->geometry();
        // Pills narrowed by a small window get bars that keep a gap between them.
        m_bars[i]->resize(std::min(kBarWidth, std::max(0, f.width() - 8)), m_bars[i]->height());
        const float x = std::floor(static_cast<float>(f.x()) +
                                   static_cast<float>(f.width() - m_bars[i]->width()) * 0.5f);
        m_bars[i]->move(static_cast<int>(x), m_bars[i]->y());
    }
}

void DuplicateToolbarVC::refresh(bool dataChanged) {
    ++m_refreshCount;
    updateProgressBars();
    // Content changes can enable or disable pills, so the states are reapplied; selection-only
    // changes just redraw the bars.
    if (dataChanged) {
        makeSelectedButton(m_selectedButton);
        m_viewWithButtons->update();
    }
}

// ---- Sort menu.

bool DuplicateToolbarVC::isSimilarsView() const {
    // False while nothing is selected.
    return m_selectedButton && m_selectedButton == heapsButton();
}

QAction* DuplicateToolbarVC::sortMenuItem(const QString& title) const {
    // Matches on the visible text and returns the first hit, or null when none matches.
    for (QAction* action : m_sortMenu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

void DuplicateToolbarVC::sortByPressed() {
    validateMenu();
    // Validated here as well as in aboutToShow. The rectangle is built in screen coordinates from
    // the button's top-left corner.
    m_sortMenu->popup(
        sortMenuOrigin(QRect(m_sortByButton->mapToGlobal(QPoint(0, 0)), m_sortByButton->size())));
}

QPoint DuplicateToolbarVC::sortMenuOrigin(const QRect& buttonOnScreen) {
    // The button's lower-left corner (its origin, y up), 2 points left and 5 points lower;
    // the menu's top-left corner goes there.
    return QPoint(buttonOnScreen.x() - 2, buttonOnScreen.y() + buttonOnScreen.height() + 5);
}

void DuplicateToolbarVC::tryToSetSortType(int type) {
    SortChoice::tryToSetSortType(type);
}

void DuplicateToolbarVC::validateMenu() {
    const int type = Settings::sortType();
    const int direction = Settings::sortDirection();
    const bool similars = isSimilarsView();
    for (QAction* action : m_sortMenu->actions()) {
        if (action->isSeparator())
            continue;
        action->setVisible(true);
        action->setChecked(false);
        action->setEnabled(true);
        const QString title = action->text();
        // The item's position in kSortItems, found by title; a title not in the table gives 9,
        // which ticks nothing.
        const auto index = std::find_if(kSortItems.begin(), kSortItems.end(),
                                        [&](const char* t) { return title == QLatin1String(t); }) -
                           kSortItems.begin();
        bool ticked = false;
        // In the similars view Size and Type are hidden and shown as Total Size, so Total Size is
        // ticked for any of the three.
        if (index == 1)
            ticked = similars
                         ? (type == Settings::SortTypeSize || type == Settings::SortTypeTotalSize ||
                            type == Settings::SortTypeType)
                         : type == Settings::SortTypeTotalSize;
        else if (index < kSortKeyCount)
            ticked = type == index;
        else if (index == kAscendingItem)
            ticked = direction == 0;
        else if (index == kDescendingItem)
            ticked = direction == 1;
        action->setChecked(ticked);
        // Items 0 and 2 (Size and Type) are hidden only in the similars view; leaving it shows
        // them again through the reset above.
        if (similars && (index == 0 || index == 2))
            action->setVisible(false);
    }
}

QString DuplicateToolbarVC::sortButtonTitle(int sortType, bool similarsView) {
    static const std::array<const char*, kSortKeyCount> kTitles = {
        "Sort by Size",  "Sort by Total Size", "Sort by Type", "Sort by Name",
        "Sort by Count", "Sort by Selected",   "Sort by Path"};
    if (sortType < 0 || sortType >= kSortKeyCount)
        return {};
    // Mirrors the menu: in the similars view a Size or Type sort reads "Sort by Total Size".
    if (similarsView && (sortType == Settings::SortTypeSize || sortType == Settings::SortTypeType))
        sortType = Settings::SortTypeTotalSize;
    return QLatin1String(kTitles[static_cast<std::size_t>(sortType)]);
}

void DuplicateToolbarVC::fitButtonsToWidth() {
    int natural = 0;
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        natural += naturalWidth(i);
    // The strip never starts closer than 78 points to the left edge.
    const int room =
        width() - 16 - widestSortButton(m_sortByButton, m_widestSortButtonWidth) - 8 - 78;
    // No shrinking when the row fits, or when there is no room at all. A natural sum of 900 in 568
    // points gives a factor of about 0.631.
    const double factor = room <= 0 || room >= natural ? 1.0 : double(room) / natural;
    // Where not even the titles fit at their own widths (a very small screen), every pill's
    // title steps down a little, so that the last pills and their size labels do not run
    // off the window or under the sort button; a wider window gives the pills their own
    // size back.
    const auto titlesWidth = [this](qreal points) {
        int total = 0;
        for (const WhiteTitleButton* button : m_buttons) {
            const QFontMetricsF metrics(Fonts::fontWithName(button->fontName(), points));
            total += int(std::ceil(metrics.horizontalAdvance(button->title()))) + kPillTitleMargin;
        }
        return total;
    };
    qreal points = kPillPoints;
    // Shrinks only when the row must narrow. points restarts at 13 on each call, so a wider window
    // returns the pills to full size.
    while (factor < 1.0 && room > 0 && points > kLeastPillPoints && titlesWidth(points) > room)
        points -= 0.5;
    // Only pills whose size differs are touched.
    for (WhiteTitleButton* button : m_buttons)
        if (button->pointSize() != points)
            button->setPointSize(points);
    // A pill keeps at least the width of its title; the others give up the rest.
    std::array<int, std::tuple_size_v<decltype(m_buttons)>> widths{};
    std::array<bool, std::tuple_size_v<decltype(m_buttons)>> held{};
    double scale = factor;
    // Each pass holds pills whose scaled width would fall below their title plus margins, at the
    // smaller of title and natural width. The rest share what remains. Passes stop when nothing
    // new is held, when every pill is held, or after one pass per pill.
    for (std::size_t pass = 0; factor < 1.0 && pass < m_buttons.size(); ++pass) {
        int heldWidth = 0;
        int freeNatural = 0;
        bool changed = false;
        for (std::size_t i = 0; i < m_buttons.size(); ++i) {
            const QFontMetricsF metrics(
                Fonts::fontWithName(m_buttons[i]->fontName(), m_buttons[i]->pointSize()));
            const int title =
                int(std::ceil(metrics.horizontalAdvance(m_buttons[i]->title()))) + kPillTitleMargin;
            if (!held[i] && naturalWidth(i) * scale < title) {
                held[i] = true;
                widths[i] = std::min(title, naturalWidth(i));
                changed = true;
            }
            if (held[i])
                heldWidth += widths[i];
            else
                freeNatural += naturalWidth(i);
        }
        if (!changed || freeNatural == 0)
            break;
        // Example: with room 568 and natural 900, an 84-point pill whose title needs 60 is held,
        // since 84 × 0.631 ≈ 53. The scale becomes (568 − 60) / 816 ≈ 0.623. The clamp at 0 keeps
        // widths from going negative.
        scale = std::max(0.0, double(room - heldWidth) / freeNatural);
    }
    int x = 0;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        // Flooring can leave the row up to one point per pill short of room.
        const int w = held[i] ? widths[i] : int(std::floor(naturalWidth(i) * scale));
        m_buttons[i]->setGeometry(x, 0, w, kButtonHeight);
        x += w;
    }
    m_viewWithButtons->resize(x, kStripHeight);
    alignProgressBars();
}

void DuplicateToolbarVC::updateSortButtonTitle() {
    const QString title = sortButtonTitle(Settings::sortType(), isSimilarsView());
    // An unknown sort type leaves the title, position and layout untouched.
    if (title.isEmpty())
        return;
    m_sortByButton->setTitle(title);
    m_sortByButton->sizeToFit();
    m_sortByButton->move(width() - m_sortByButton->width() - 16, m_sortByButton->y());
    // The limit uses the widest title, so it does not move when the title changes.
    m_viewWithButtons->setRightLimit(width() - 16 -
                                     widestSortButton(m_sortByButton, m_widestSortButtonWidth) - 8);
    fitButtonsToWidth();
    m_viewWithButtons->windowDidResize();
}

void DuplicateToolbarVC::setSortByButtonTitle() {
    updateSortButtonTitle();
    AppNotification::CreateSortingTypeChangedNotification();
}

void DuplicateToolbarVC::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Back is centred in the pill row: a 21-point-high button goes to y 30 + 3 = 33.
    m_backButton->move(16, kStripTop + (kButtonHeight - m_backButton->height()) / 2);
    m_sortByButton->move(width() - m_sortByButton->width() - 16,
                         height() - m_sortByButton->height() - 4);
    // Only y is set; the strip keeps its x.
    m_viewWithButtons->move(m_viewWithButtons->x(), kStripTop);
    m_viewWithButtons->setRightLimit(width() - 16 -
                                     widestSortButton(m_sortByButton, m_widestSortButtonWidth) - 8);
    fitButtonsToWidth();
    m_viewWithButtons->windowDidResize();
    viewFrameDidChangeNotification();
}

void DuplicateToolbarVC::viewFrameDidChangeNotification() {
    const QWidget* w = window();
    if (!w)
        return;
    const QPoint topLeft = m_backButton->mapTo(w, QPoint(0, 0));
    // Flips to a y-up frame: in a 600-point-high window, a 21-point Back whose top is at 33 gets y
    // 546.
    const QRectF r(topLeft.x(), w->height() - topLeft.y() - m_backButton->height(),
                   m_backButton->width(), m_backButton->height());
    // Replaces the slot's contents with one rectangle inset 1 point on the left, right and bottom
    // and 3 on top.
    DuplicatesManager::getFramesArrayForScreenAndHint(4, 1) = {
        QRectF(r.x() + 1, r.y() + 1, r.width() - 2, r.height() - 4)};
}
