/*
 * Draws and handles the rows of the two-column file table of a heap of similar folders: pair rows
 * with a copy on each side, a header row, and other rows. Each row is split at half the viewport
 * width into a left and a right side. The cell asks its HeapFilesSelectorVC for the row kinds, the
 * box looks and whether a copy was moved or deleted. Pointer moves decide which side shows the
 * lens button, help events give tooltips, and presses go to the controller as a box press, a
 * reveal, a context menu or a row choice.
 */
#include "Browser/Similars/HeapFilesCellView.h"

#include "Browser/Common/RowPress.h"
#include "Browser/Similars/HeapFilesSelectorVC.h"
#include "Browser/Similars/HeapFilesTexts.h"
#include "Categories/FileSize.h"
#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesManager.h"
#include "Toolkit/DarkImageName.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/ImageStore.h"
#include "Toolkit/Palette.h"
#include "Toolkit/ShownText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace {

using Side = HeapFilesSelectorVC::Side;

// The glow colour at opacity |alpha|, made through the palette.
QColor glow(float alpha) {
    return Palette::properColorWithRedGreenBlueAlpha(171 / 255.0f, 238 / 255.0f, 1.0f, alpha);
}

// The selected block's soft bands: strongest at the outer edges.
void drawGlow(QPainter& painter, const QRectF& bounds, bool top, bool bottom) {
    // Each band is kGlowHeight high and fades from 0.3 opacity at the outer edge to none inward.
    // Callers draw the top band only on a group's first row and the bottom band only on its last,
    // so a selected group of several rows glows at its two ends.
    const qreal h = HeapFilesCellView::kGlowHeight;
    if (bottom) {
        const QRectF strip(bounds.left(), bounds.bottom() - h, bounds.width(), h);
        QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
        gradient.setColorAt(0, glow(0.0f));
        gradient.setColorAt(1, glow(0.3f));
        painter.fillRect(strip, gradient);
    }
    if (top) {
        const QRectF strip(bounds.left(), bounds.top(), bounds.width(), h);
        QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
        gradient.setColorAt(0, glow(0.3f));
        gradient.setColorAt(1, glow(0.0f));
        painter.fillRect(strip, gradient);
    }
}

QString dark(const QString& name) {
    return DarkImageName::prependDarkPrefixIfNeeded(name);
}

} // namespace

HeapFilesCellView::HeapFilesCellView(HeapFilesSelectorVC* controller, QAbstractItemView* view)
    : TableCellViewWithTracking(view), m_controller(controller) {}

// Half the width, rounded down after a float division. A width of 601 gives 300, so the right side
// starts 300 in.
qreal HeapFilesCellView::halfWidth(qreal width) {
    return std::floor(float(width) / 2.0f);
}

// A 16 by 16 box, 10 into the side and vertically centred with floor. In a row 48 high it sits 16
// below the top; on the right side of a 601-wide row its x is 310.
QRectF HeapFilesCellView::checkboxRect(const QRectF& row, int side, qreal width) {
    const qreal x0 = row.left() + (side == Side::Left ? 0 : halfWidth(width));
    return QRectF(x0 + 10, row.top() + std::floor((row.height() - 16) / 2), 16, 16);
}

// Placed 28 before the side's end. On the right side of a 601-wide row it sits at 300 + 300 - 28 =
// 572.
QRectF HeapFilesCellView::openButtonRect(const QRectF& row, int side, qreal width) {
    const qreal x0 = row.left() + (side == Side::Left ? 0 : halfWidth(width));
    return QRectF(x0 + halfWidth(width) - 28, row.top() + std::floor((row.height() - 16) / 2), 16,
                  16);
}

// Folders get the folder picture. A file's MIME type is matched by its name's extension only, and
// its theme icon is tried first, then the generic one, then the store's preview picture. The MIME
// database is static, made on first use.
QIcon HeapFilesCellView::iconForItem(const FileSystemItem* item) {
    if (!item)
        return {};
    if (item->kind() != FileSystemItem::Kind::File)
        return ImageStore::icon(QStringLiteral("dark_folder_icon"));
    static QMimeDatabase database;
    const QMimeType type =
        database.mimeTypeForFile(item->displayName(), QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    return icon.isNull() ? ImageStore::icon(QStringLiteral("dark_preview_file")) : icon;
}

// The model's size hint, widened to at least the row's full width.
QSize HeapFilesCellView::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    return index.data(Qt::SizeHintRole).toSize().expandedTo(QSize(option.rect.width(), 0));
}

// Saves and restores the painter around each cell so its antialiasing and pens do not reach other
// cells; None rows draw nothing.
void HeapFilesCellView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    if (!m_controller)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = option.rect;
    switch (m_controller->rows().kind(index.row())) {
    case HeapTableRows::Kind::Pair:
        paintPairRow(*painter, bounds, index.row());
        break;
    case HeapTableRows::Kind::Header:
        HeaderCellView::draw(*painter, bounds, HeapFilesTexts::uniqueFilesTitle);
        break;
    case HeapTableRows::Kind::Other:
        paintOtherRow(*painter, bounds, index.row());
        break;
    case HeapTableRows::Kind::None:
        break;
    }
    painter->restore();
}

// Odd groups take heapRow and even ones heapEvenRow, while a selected row takes the selection
// colour and glow. Only a group's last row draws the bottom line, so groups read as blocks. A side
// is drawn only with a copy that has a file item, and dimmed when the copy was moved or deleted.
void HeapFilesCellView::paintPairRow(QPainter& painter, const QRectF& bounds, int row) const {
    const HeapPairRow* pair = m_controller->rows().pairRow(row);
    const HeapRowInfo& info = pair->info;
    painter.fillRect(bounds, info.selected                ? Palette::selectedRowColor()
                             : (info.groupIndex % 2 != 0) ? Palette::heapRow()
                                                          : Palette::heapEvenRow());
    if (info.selected)
        drawGlow(painter, bounds, info.firstInGroup, info.lastInGroup);
    if (info.lastInGroup)
        painter.fillRect(QRectF(bounds.left(), bounds.bottom() - 1, bounds.width(), 1),
                         Palette::separatorColor());
    for (int side = 0; side < 2; ++side) {
        const auto& copy = side == Side::Left ? pair->left : pair->right;
        if (copy && copy->getFileSystemItem())
            paintSide(painter, bounds, side, copy->getFileSystemItem(), true,
                      m_controller->isCopyMovedOrDeleted(copy.get()), row);
    }
}

// When the selected other file is in this row, the whole row is lit first and the other half then
// repainted plain, so only the selected side stays lit. The vertical line parts the two folders'
// files.
void HeapFilesCellView::paintOtherRow(QPainter& painter, const QRectF& bounds, int row) const {
    const HeapOtherRow* other = m_controller->rows().otherRow(row);
    painter.fillRect(bounds, Palette::otherRowColor());
    FileSystemItem* selected = m_controller->selectedOtherFileItem();
    const qreal half = halfWidth(bounds.width());
    if (selected && (selected == other->left || selected == other->right)) {
        const QRectF body(bounds.left(), bounds.top(), bounds.width(), bounds.height() - 1);
        painter.fillRect(body, Palette::selectedRowColor());
        drawGlow(painter, bounds, true, true);
        // Only the selected file's half stays highlighted.
        const qreal x = selected == other->left ? bounds.left() + half : bounds.left();
        painter.fillRect(QRectF(x, bounds.top(), half, bounds.height() - 1),
                         Palette::otherRowColor());
    }
    painter.fillRect(QRectF(bounds.left(), bounds.bottom() - 1, bounds.width(), 1),
                     Palette::separatorColor());
    painter.fillRect(QRectF(bounds.left() + half, bounds.top(), 1, bounds.height()),
                     Palette::separatorColor());
    if (other->left)
        paintSide(painter, bounds, Side::Left, other->left, false, false, row, other->sameFile);
    if (other->right)
        paintSide(painter, bounds, Side::Right, other->right, false, false, row, other->sameFile);
}

// Lays out one side from x0, its left edge. A pair row puts the box at 10, a 32 icon at 34 and
// name and size on two lines. Other rows put a 20 icon at 10 and one line with the size
// right-aligned. Text stops 36 before the side's end, which leaves room for the lens.
void HeapFilesCellView::paintSide(QPainter& painter, const QRectF& bounds, int side,
                                  const FileSystemItem* item, bool pairRow, bool disabled, int row,
                                  bool sameFile) const {
    const qreal half = halfWidth(bounds.width());
    const qreal x0 = bounds.left() + (side == Side::Left ? 0 : half);
    painter.save();
    if (disabled)
        painter.setOpacity(0.5);
    qreal x = x0 + 10;
    if (pairRow) {
        const HeapCheckboxRules::Look look =
            m_controller->rowCheckboxLook(row, side == Side::Left ? Side::Left : Side::Right);
        painter.save();
        // The held opacity multiplies the outer one, so a held box of a moved copy draws at 0.25.
        if (look.held)
            painter.setOpacity(painter.opacity() * 0.5);
        ImageStore::draw(painter, dark(look.shownImage()),
                         checkboxRect(bounds, side, bounds.width()));
        painter.restore();
        x = x0 + 34;
    }
    const qreal iconSize = pairRow ? 32 : 20;
    const QRectF iconRect(x, bounds.top() + std::floor((bounds.height() - iconSize) / 2), iconSize,
                          iconSize);
    iconForItem(item).paint(&painter, iconRect.toRect());
    const qreal textX = iconRect.right() + 8;
    const qreal textRight = x0 + half - 36;
    QString sizeText = FileSize::formatMemoryStringDot1(item->logicalSize());
    // sameFile wraps the size in the same-file text.
    if (sameFile)
        sizeText = HeapFilesTexts::sameFileSize.arg(sizeText);
    if (pairRow) {
        painter.setFont(Fonts::font(13, Fonts::Weight::Medium));
        painter.setPen(Palette::commonTextColor());
        const QRectF nameRect(textX, bounds.top() + 7, textRight - textX, 18);
        painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(item->displayName(), Qt::ElideMiddle,
                                                          int(nameRect.width())));
        painter.setFont(Fonts::font(11));
        painter.setPen(Palette::sizeLabelColor());
        painter.drawText(QRectF(textX, bounds.top() + 25, textRight - textX, 16),
                         Qt::AlignLeft | Qt::AlignVCenter, sizeText);
    } else {
        painter.setFont(Fonts::font(11));
        // The size text gets 4 of slack, and the name takes what remains left of it less a gap of
        // 8.
        const qreal sizeWidth = painter.fontMetrics().horizontalAdvance(sizeText) + 4;
        painter.setPen(Palette::sizeLabelColor());
        painter.drawText(QRectF(textRight - sizeWidth, bounds.top(), sizeWidth, bounds.height()),
                         Qt::AlignRight | Qt::AlignVCenter, sizeText);
        painter.setFont(Fonts::font(12));
        const QRectF nameRect(textX, bounds.top(), textRight - sizeWidth - 8 - textX,
                              bounds.height());
        painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(item->displayName(), Qt::ElideMiddle,
                                                          int(nameRect.width())));
    }
    // The lens is drawn only on the row and side that setOpenButton last recorded.
    if (row == m_openRow && side == m_openSide)
        ImageStore::draw(painter, dark(QStringLiteral("Lens1")),
                         openButtonRect(bounds, side, bounds.width()));
    painter.restore();
}

// Fills the band, draws its bottom line and sets the title 12 in from both ends and clear of that
// line.
void HeaderCellView::draw(QPainter& painter, const QRectF& bounds, const QString& title) {
    painter.fillRect(bounds, Palette::heapRowFolderBackground());
    painter.fillRect(QRectF(bounds.left(), bounds.bottom() - 1, bounds.width(), 1),
                     Palette::separatorColor());
    painter.setFont(Fonts::font(12, Fonts::Weight::Medium));
    painter.setPen(Palette::commonTextColor());
    painter.drawText(bounds.adjusted(12, 0, -12, -1), Qt::AlignLeft | Qt::AlignVCenter, title);
}

// ---- Pointer.

void HeapFilesCellView::setOpenButton(int row, int side) {
    // Nothing happens for an unchanged position. Otherwise both the old row and the new row are
    // repainted, so the lens leaves one and appears on the other.
    if (row == m_openRow && side == m_openSide)
        return;
    const int oldRow = m_openRow;
    m_openRow = row;
    m_openSide = side;
    // The table loses its model first when the view goes, and hiding it then still reports
    // the pointer leaving.
    QAbstractItemView* list = view();
    if (!list || !list->model())
        return;
    // -1 stands for no row, so nothing is repainted for it.
    if (oldRow >= 0)
        list->update(list->model()->index(oldRow, 0));
    if (row >= 0)
        list->update(list->model()->index(row, 0));
}

void HeapFilesCellView::mouseEntered(const QModelIndex& index) {
    TableCellViewWithTracking::mouseEntered(index);
}

void HeapFilesCellView::mouseExited(const QModelIndex& index) {
    setOpenButton(-1, -1);
    TableCellViewWithTracking::mouseExited(index);
}

// Nothing changes while the manager's overlay is on screen. A point above or below the viewport
// hides the lens. Otherwise it shows over a pair side holding a copy that was not moved or
// deleted, or over an other-row side with a file.
void HeapFilesCellView::mouseMoved(const QModelIndex& index, const QPoint& viewportPosition) {
    QAbstractItemView* list = view();
    if (!m_controller || !list || DuplicatesManager::sharedManager().overlayOnScreen())
        return;
    const int row = index.row();
    // The side comes from the halfway line of the viewport, as in drawing.
    const int side = viewportPosition.x() < halfWidth(list->viewport()->width()) ? 0 : 1;
    if (viewportPosition.y() < 0 || viewportPosition.y() > list->viewport()->height()) {
        setOpenButton(-1, -1);
        return;
    }
    const HeapTableRows& rows = m_controller->rows();
    bool shown = false;
    if (const HeapPairRow* pair = rows.pairRow(row)) {
        const auto& copy = side == 0 ? pair->left : pair->right;
        shown = copy && !m_controller->isCopyMovedOrDeleted(copy.get());
    } else if (const HeapOtherRow* other = rows.otherRow(row)) {
        shown = (side == 0 ? other->left : other->right) != nullptr;
    }
    setOpenButton(shown ? row : -1, shown ? side : -1);
}

// Over a pair row's box the tip is the box look's tooltip; elsewhere on a side it is the file's
// name. An empty tip hides any shown tooltip. The event counts as handled in both cases, and with
// no controller, event or list it is left to others.
bool HeapFilesCellView::helpEvent(QHelpEvent* event, QAbstractItemView* list,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!m_controller || !event || !list)
        return false;
    const int row = index.row();
    const qreal width = list->viewport()->width();
    const int side = event->pos().x() < halfWidth(width) ? 0 : 1;
    QString tip;
    const HeapTableRows& rows = m_controller->rows();
    if (const HeapPairRow* pair = rows.pairRow(row)) {
        const auto& copy = side == 0 ? pair->left : pair->right;
        if (copy && checkboxRect(option.rect, side, width).contains(event->pos()))
            tip = m_controller->rowCheckboxLook(row, side == 0 ? Side::Left : Side::Right).tooltip;
        else if (copy && copy->getFileSystemItem())
            tip = copy->getFileSystemItem()->displayName();
    } else if (const HeapOtherRow* other = rows.otherRow(row)) {
        if (const FileSystemItem* item = side == 0 ? other->left : other->right)
            tip = item->displayName();
    }
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), ShownText::richText(tip), list);
    return true;
}

// The base filter always runs first, so its tracking sees every event. A press this cell handles
// is then consumed; otherwise the base's answer stands.
bool HeapFilesCellView::eventFilter(QObject* watched, QEvent* event) {
    const bool handledByBase = TableCellViewWithTracking::eventFilter(watched, event);
    if (const auto press = RowPress::of(view(), watched, event); press && handlePress(*press))
        return true;
    return handledByBase;
}

// Nothing is handled while the overlay is on screen. A right click or Meta-left click opens the
// row's menu, and other buttons pass on. A left click on a present copy's box presses it with the
// box's global rectangle, and one on the shown lens reveals the file. Anywhere else it chooses the
// row and side, and an other row also reports the click.
bool HeapFilesCellView::handlePress(const RowPress& press) {
    QAbstractItemView* list = view();
    if (!m_controller || DuplicatesManager::sharedManager().overlayOnScreen())
        return false;
    const QPoint position = press.position;
    const Qt::MouseButton button = press.button;
    const Qt::KeyboardModifiers modifiers = press.modifiers;
    const int row = press.row;
    const QRectF bounds = press.bounds;
    const qreal width = list->viewport()->width();
    const Side side = position.x() < halfWidth(width) ? Side::Left : Side::Right;
    // The press's x is handed over in the controller's coordinates before any branch runs.
    m_controller->setPointerX(list->viewport()->mapTo(m_controller, position).x());
    const HeapTableRows& rows = m_controller->rows();
    const bool menu =
        button == Qt::RightButton || (button == Qt::LeftButton && (modifiers & Qt::MetaModifier));
    if (menu) {
        QMenu* contextMenu = rows.pairRow(row)    ? m_controller->menuForPairRow(row, side)
                             : rows.otherRow(row) ? m_controller->menuForOtherRow(row, side)
                                                  : nullptr;
        if (contextMenu)
            contextMenu->popup(QCursor::pos());
        // The press is consumed even when the row kind has no menu.
        return true;
    }
    if (button != Qt::LeftButton)
        return false;
    // A left press gives the list the keyboard focus before it acts.
    list->setFocus(Qt::MouseFocusReason);
    if (const HeapPairRow* pair = rows.pairRow(row)) {
        const bool hasCopy = (side == Side::Left ? pair->left : pair->right) != nullptr;
        const QRectF box = checkboxRect(bounds, side, width);
        if (hasCopy && box.contains(position)) {
            const QRect global(list->viewport()->mapToGlobal(box.topLeft().toPoint()),
                               box.size().toSize());
            m_controller->rowCheckboxPressed(row, side, global);
            return true;
        }
    }
    // Only the lens shown at this very row and side reveals the file; a click where no lens shows
    // falls through to selection.
    if (row == m_openRow && side == m_openSide &&
        openButtonRect(bounds, side, width).contains(position)) {
        m_controller->revealRowFile(row, side);
        return true;
    }
    m_controller->selectRow(row, side);
    if (rows.otherRow(row))
        m_controller->otherFileClicked(row, side);
    return true;
}
