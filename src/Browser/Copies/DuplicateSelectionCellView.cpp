/*
 * Draws each row of the copies table and turns presses on it into calls to DuplicateSelectionVC,
 * reading everything from the per-row configuration that the controller builds in
 * cellConfigurationForRow. Every row is laid out by the same static rectangle helpers (check box
 * at the left, path, then the open-folder button and the date at the right), so paint and
 * handlePress agree on where each part is. m_openButtonRow is the single row that shows the
 * open-folder button: mouse enter and move set it, and exit clears it. Presses arrive through
 * eventFilter as a RowPress and are routed by the row's kind and check box action. The file also
 * draws the section headers and the container view's background and separator line.
 */
#include "Browser/Copies/DuplicateSelectionCellView.h"

#include "Browser/Common/RowPress.h"
#include "Browser/Copies/DuplicateSelectionVC.h"
#include "Results/DuplicatesManager.h"
#include "Toolkit/DarkImageName.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/ImageStore.h"
#include "Toolkit/Palette.h"
#include "Toolkit/ShownText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// All sizes are in points. The path starts at 34 because the check box takes 10 + 16 = 26, which
// leaves an 8-point gap before the path.
constexpr qreal kCheckboxSize = 16.0;
constexpr qreal kCheckboxLeft = 10.0;
constexpr qreal kPathLeft = 34.0;
constexpr qreal kPathHeight = 18.0;
constexpr qreal kDateWidth = 150.0;
constexpr qreal kDateRightMargin = 10.0;
constexpr qreal kOpenButtonSize = 16.0;
constexpr qreal kOpenButtonGap = 8.0;
// The date fades to 0.3 only for a disabled row. The check box fades to 0.5 when its row is
// disabled and also while a removal holds it.
constexpr qreal kDisabledDateAlpha = 0.3;
constexpr qreal kDisabledCheckboxAlpha = 0.5;

// The dark or light variant is chosen again on each paint, so the image follows the current
// appearance.
QString openFolderImage() {
    return DarkImageName::prependDarkPrefixIfNeeded(QStringLiteral("btn_show_in_folder"));
}

// The part of the row above its 1-point bottom separator.
QRectF content(const QRectF& row) {
    return row.adjusted(0, 0, 0, -1);
}

} // namespace

DuplicateSelectionCellView::DuplicateSelectionCellView(DuplicateSelectionVC* controller,
                                                       QAbstractItemView* view)
    : CellWithCustomSelection(view), m_controller(controller) {}

// The check box is centred vertically in the content. For a row 41 high, the content is 40 high
// and the box sits (40 - 16) / 2 = 12 below the top.
QRectF DuplicateSelectionCellView::checkboxRect(const QRectF& row) {
    const QRectF c = content(row);
    return QRectF(c.left() + kCheckboxLeft, c.top() + (c.height() - kCheckboxSize) / 2,
                  kCheckboxSize, kCheckboxSize);
}

// The date is right-aligned and 150 wide, 10 in from the right. For a 600-wide row it spans x 440
// to 590.
QRectF DuplicateSelectionCellView::dateRect(const QRectF& row) {
    const QRectF c = content(row);
    return QRectF(c.right() - kDateRightMargin - kDateWidth, c.top(), kDateWidth, c.height());
}

// The button sits 8 left of the date. With the date at 440, it spans x 416 to 432.
QRectF DuplicateSelectionCellView::openFolderButtonRect(const QRectF& row) {
    const QRectF c = content(row);
    return QRectF(dateRect(row).left() - kOpenButtonGap - kOpenButtonSize,
                  c.top() + (c.height() - kOpenButtonSize) / 2, kOpenButtonSize, kOpenButtonSize);
}

// The path fills from x 34 to 8 left of the open-folder button, whether or not that button is
// shown. For a 600-wide row that is 34 to 408. The width is clamped to 0 so that a narrow row
// never yields a negative rectangle.
QRectF DuplicateSelectionCellView::pathRect(const QRectF& row) {
    const QRectF c = content(row);
    const qreal left = c.left() + kPathLeft;
    const qreal right = openFolderButtonRect(row).left() - kOpenButtonGap;
    return QRectF(left, c.top() + (c.height() - kPathHeight) / 2, std::max<qreal>(0, right - left),
                  kPathHeight);
}

// A new control is built from the row's configuration on each call, for paint and for a press
// alike. Without a controller, a default control is returned. The active-selection look needs the
// row to be focused and the table to hold keyboard focus. Only rows flagged hasAssociated carry
// the associated folder path.
CustomPathControl DuplicateSelectionCellView::pathControlForRow(int row) const {
    CustomPathControl control;
    if (!m_controller)
        return control;
    const auto& config = m_controller->cellConfigurationForRow(row);
    control.setDisabled(config.disabled);
    control.setURL(config.path);
    control.setIndexRow(row);
    control.setController(m_controller);
    control.setHasAssociated(false);
    control.setSelected(config.selected);
    control.setOnActiveSelection(config.selected && !config.inActive);
    if (config.hasAssociated) {
        control.setHasAssociated(true);
        control.setAssociatedFolderPath(config.associatedFolderPath);
        control.setSelected(config.selected);
    }
    return control;
}

// Both edges are inclusive, so a pointer exactly on the viewport's top or bottom still counts as
// inside it.
bool DuplicateSelectionCellView::openButtonVisibleAt(qreal pointerY, qreal visibleHeight) {
    return pointerY >= 0 && pointerY <= visibleHeight;
}

// The outer save and restore undo the font and pen that any case sets. The inner pairs keep each
// opacity change to the one part it dims.
void DuplicateSelectionCellView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    if (!m_controller)
        return;
    using Kind = DuplicateSelectionRows::Kind;
    const int row = index.row();
    const auto& config = m_controller->cellConfigurationForRow(row);
    const QRectF bounds = option.rect;
    painter->save();
    switch (config.kind) {
    case Kind::LockedHeader:
    case Kind::SimilarHeader:
        HeaderForLockedCellView::draw(*painter, bounds, config.title);
        break;
    // The collapsed similar-folders row shows only a centred, underlined link; handlePress turns a
    // left press on it into showSimilarPressed.
    case Kind::SimilarCollapsed: {
        drawBackground(*painter, bounds, {.inActive = config.inActive, .even = config.even});
        QFont font = Fonts::fontWithName(QStringLiteral("HelveticaNeue"), 12.0);
        font.setUnderline(true);
        painter->setFont(font);
        painter->setPen(Palette::quickHintUnderlineButtonColor());
        painter->drawText(content(bounds), Qt::AlignCenter, kShowSimilarTitle);
        break;
    }
    case Kind::Copy:
    case Kind::LockedCopy:
    case Kind::SimilarFolder: {
        drawBackground(*painter, bounds,
                       {.selected = config.selected,
                        .aboveSelected = config.aboveSelected,
                        .inActive = config.inActive,
                        .even = config.even});
        painter->save();
        if (config.disabled || config.held)
            painter->setOpacity(kDisabledCheckboxAlpha);
        ImageStore::draw(*painter, config.shownImage(), checkboxRect(bounds));
        painter->restore();
        pathControlForRow(row).paint(*painter, pathRect(bounds));
        painter->save();
        if (config.disabled)
            painter->setOpacity(kDisabledDateAlpha);
        painter->setFont(Fonts::fontWithName(QStringLiteral("HelveticaNeue"), 12.0));
        painter->setPen(CustomPathControl::textColor(false, config.selected && !config.inActive));
        painter->drawText(dateRect(bounds), Qt::AlignVCenter | Qt::AlignRight, config.dateText);
        painter->restore();
        // The open-folder button is drawn only on the row the pointer last made eligible, never on
        // every row.
        if (row == m_openButtonRow)
            ImageStore::draw(*painter, openFolderImage(), openFolderButtonRect(bounds));
        break;
    }
    case Kind::None:
        break;
    }
    painter->restore();
}

QSize DuplicateSelectionCellView::sizeHint(const QStyleOptionViewItem& /*option*/,
                                           const QModelIndex& index) const {
    // Only the height matters here; reloadData also sets each row height on the table directly
    // after a reset.
    return m_controller ? QSize(0, m_controller->rows().height(index.row())) : QSize();
}

bool DuplicateSelectionCellView::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                           const QStyleOptionViewItem& option,
                                           const QModelIndex& index) {
    // Anything other than a tooltip request on a valid row, or a cell view with no controller,
    // goes to the base handler.
    if (!m_controller || !event || event->type() != QEvent::ToolTip || !index.isValid())
        return CellWithCustomSelection::helpEvent(event, view, option, index);
    const auto& config = m_controller->cellConfigurationForRow(index.row());
    const QRectF row = view->visualRect(index);
    // A tooltip appears only over the check box, and only when the row has tooltip text.
    if (checkboxRect(row).contains(event->pos()) && !config.tooltip.isEmpty()) {
        QToolTip::showText(event->globalPos(), ShownText::richText(config.tooltip), view);
        return true;
    }
    // Everywhere else, any tooltip shown is hidden and true is returned, so the base handler never
    // shows an item tooltip for these rows.
    QToolTip::hideText();
    event->ignore();
    return true;
}

void DuplicateSelectionCellView::mouseEntered(const QModelIndex& index) {
    CellWithCustomSelection::mouseEntered(index);
    // The enter call carries no position, so the cursor's global position is mapped into the
    // viewport.
    if (QAbstractItemView* list = view())
        tryToShowOpenButton(index.row(), list->viewport()->mapFromGlobal(QCursor::pos()));
}

void DuplicateSelectionCellView::mouseMoved(const QModelIndex& index,
                                            const QPoint& viewportPosition) {
    CellWithCustomSelection::mouseMoved(index, viewportPosition);
    tryToShowOpenButton(index.row(), viewportPosition);
}

void DuplicateSelectionCellView::mouseExited(const QModelIndex& index) {
    CellWithCustomSelection::mouseExited(index);
    // Only the row that shows the button clears it. An exit from a different row leaves alone the
    // button that a newer row has just taken.
    if (index.row() == m_openButtonRow)
        setOpenButtonRow(-1);
}

void DuplicateSelectionCellView::tryToShowOpenButton(int row, const QPoint& viewportPosition) {
    // While the overlay is on screen no button appears. Rows that are not copies or similar
    // folders, and disabled rows, return here and leave m_openButtonRow unchanged.
    if (!m_controller || DuplicatesManager::sharedManager().overlayOnScreen())
        return;
    const auto& config = m_controller->cellConfigurationForRow(row);
    using Kind = DuplicateSelectionRows::Kind;
    const bool rowCell = config.kind == Kind::Copy || config.kind == Kind::LockedCopy ||
                         config.kind == Kind::SimilarFolder;
    if (!rowCell || config.disabled)
        return;
    QAbstractItemView* list = view();
    if (!list)
        return;
    // A pointer outside the viewport's height (for example while dragging past the edge) hides the
    // button, giving -1.
    setOpenButtonRow(openButtonVisibleAt(viewportPosition.y(), list->viewport()->height()) ? row
                                                                                           : -1);
}

void DuplicateSelectionCellView::setOpenButtonRow(int row) {
    // The whole viewport is repainted only when the row changes, so moving within one row costs no
    // repaint.
    if (row == m_openButtonRow)
        return;
    m_openButtonRow = row;
    if (QAbstractItemView* list = view())
        list->viewport()->update();
}

bool DuplicateSelectionCellView::eventFilter(QObject* watched, QEvent* event) {
    // The base filter always runs first. A press that handlePress consumes returns true; otherwise
    // the base filter's result is returned.
    const bool handledByBase = CellWithCustomSelection::eventFilter(watched, event);
    if (const auto press = RowPress::of(view(), watched, event); press && handlePress(*press))
        return true;
    return handledByBase;
}

// The checks run in order: the collapsed row, the check box, the open-folder button, then the
// path. True means the press was consumed. A collapsed row consumes any button, but only a left
// press acts on it.
bool DuplicateSelectionCellView::handlePress(const RowPress& press) {
    QAbstractItemView* list = view();
    if (!m_controller)
        return false;
    const QPoint position = press.position;
    const Qt::MouseButton button = press.button;
    const int row = press.row;
    const QRectF bounds = press.bounds;
    const auto& config = m_controller->cellConfigurationForRow(row);
    using Kind = DuplicateSelectionRows::Kind;
    using Action = DuplicateSelectionVC::CheckboxAction;
    if (config.kind == Kind::SimilarCollapsed) {
        if (button == Qt::LeftButton)
            m_controller->showSimilarPressed();
        return true;
    }
    if (config.kind != Kind::Copy && config.kind != Kind::LockedCopy &&
        config.kind != Kind::SimilarFolder)
        return false;
    // The press is routed by the configured action. A plain check box asks for the opposite of its
    // current state, and a disabled one passes its global rectangle so the popup can be placed
    // beside it.
    if (button == Qt::LeftButton && checkboxRect(bounds).contains(position)) {
        switch (config.action) {
        case Action::Checkbox:
            m_controller->checkboxPressed(row, !config.state);
            break;
        case Action::DisabledCheckbox: {
            const QRect box = checkboxRect(bounds).toAlignedRect();
            m_controller->disabledCheckboxPressed(
                QRect(list->viewport()->mapToGlobal(box.topLeft()), box.size()));
            break;
        }
        case Action::LockedFolder:
            m_controller->lockedFolderPressed(row);
            break;
        case Action::Heap:
            m_controller->heapPressed(row);
            break;
        }
        return true;
    }
    // The button is hit only on the row that currently shows it, because a hidden button still has
    // a rectangle.
    if (button == Qt::LeftButton && row == m_openButtonRow &&
        openFolderButtonRect(bounds).contains(position)) {
        m_controller->showInFinderPressed(row);
        return true;
    }
    const QRectF path = pathRect(bounds);
    if (path.contains(position)) {
        const CustomPathControl control = pathControlForRow(row);
        // On the path, a right press opens the control's menu and a left press goes to its
        // mouseDown. Any other button falls through, unconsumed.
        if (button == Qt::RightButton) {
            control.rightMouseDown(path, position);
            return true;
        }
        if (button == Qt::LeftButton) {
            control.mouseDown();
            return true;
        }
    }
    return false;
}

namespace HeaderForLockedCellView {

void draw(QPainter& painter, const QRectF& bounds, const QString& title) {
    const qreal w = bounds.width(), h = bounds.height();
    const qreal x = bounds.x(), top = bounds.y();
    // Body first, then the lines over it: the lighter one along the top edge, the darker
    // one along the bottom edge.
    painter.fillRect(QRectF(x, top, w, h - 1), Palette::toolbarTexturedBackgroundColor());
    painter.fillRect(QRectF(x, top + h - 1, w, 1), Palette::sectionHeaderBottomLineColor());
    painter.fillRect(QRectF(x, top, w, 1), Palette::sectionHeaderTopLineColor());
    painter.setFont(Fonts::fontWithName(QStringLiteral("HelveticaNeue-Medium"), 12.0));
    painter.setPen(Palette::sectionHeaderTitleColor());
    // The title is inset 10 on each side, matching the check box's left inset, and kept above the
    // 1-point bottom line.
    painter.drawText(QRectF(x + kCheckboxLeft, top, w - 2 * kCheckboxLeft, h - 1),
                     Qt::AlignVCenter | Qt::AlignLeft, title);
}

} // namespace HeaderForLockedCellView

DuplicateSelectionView::DuplicateSelectionView(QWidget* parent) : QWidget(parent) {}

void DuplicateSelectionView::setFirstRowSelected(bool selected) {
    // The separator's colour follows this flag, which buildConfigurations sets on each build. A
    // repaint happens only on a change.
    if (selected == m_firstRowSelected)
        return;
    m_firstRowSelected = selected;
    update();
}

QRectF DuplicateSelectionView::separatorRect(const QSizeF& size) {
    // y-up: (0, H - 39, W, 1); flipped: y = H - (H - 39) - 1.
    const qreal h = size.height();
    // The heights cancel out: for H = 300, yUp = 261 and y = 300 - 261 - 1 = 38. The line always
    // lies at y = 38 with a height of 1, whatever the view's height.
    const qreal yUp = h - 39;
    return QRectF(0, h - yUp - 1, size.width(), 1);
}

void DuplicateSelectionView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::commonPanelBackgroundColor());
    painter.fillRect(separatorRect(size()), m_firstRowSelected ? Palette::separatorSelectedColor()
                                                               : Palette::separatorColor());
}
