/*
 * A table cell delegate for the group list, which draws three kinds of row: header rows, group
 * rows, and a closing "Show All Duplicates" link. GroupListRows decides which kind a row is. The
 * selection highlight comes from the selectedRow callback, not from the view's selection model.
 * layoutGroupRow is used by both painting and tooltips, so the tooltip areas are the same
 * rectangles that were drawn. Icons are cached in m_icons by type key and device pixel ratio. A
 * left-button release on the link emits showAllDuplicatesClicked.
 */
#include "Browser/GroupList/FileListCellView.h"

#include "Browser/Common/ListKeys.h"
#include "Browser/GroupList/GroupListModel.h"
#include "Browser/GroupList/GroupListRows.h"
#include "Categories/FileSize.h"
#include "Platform/ui/PreviewRenderer.h"
#include "Results/DuplicatesGroup.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/Palette.h"
#include "Toolkit/PreviewView.h"
#include "Toolkit/ShownText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace {

constexpr qreal kIconSize = 32;
constexpr qreal kIconLeft = 10;
// Text starts 10 past the icon's right edge: 10 + 32 + 10 = 52.
constexpr qreal kTextLeft = 52;
constexpr qreal kNameFontSize = 13;
constexpr qreal kSizeFontSize = 11;

} // namespace

FileListCellView::FileListCellView(QAbstractItemView* view, const GroupListRows& rows,
                                   std::function<int()> selectedRow)
    : CellWithCustomSelection(view), m_rows(rows), m_selectedRow(std::move(selectedRow)) {}

QString FileListCellView::sizeText(std::uint64_t size) {
    return FileSize::formatMemoryStringDot1(size);
}

QString FileListCellView::sizeToolTip(std::uint64_t count, std::uint64_t size) {
    // The total is count times the per-copy size. For example, 3 copies of 2 MB report a total of
    // 6 MB.
    return QStringLiteral("%1 duplicates of %2 each.\nTotal size: %3")
        .arg(count)
        .arg(sizeText(size), sizeText(count * size));
}

QString FileListCellView::badgeToolTip(std::uint64_t selected, std::uint64_t count,
                                       const QString& name) {
    // With anything selected the tip gives selected of total; otherwise it names the group.
    if (selected > 0)
        return QStringLiteral("%1 of %2 duplicates selected").arg(selected).arg(count);
    return QStringLiteral("%1 duplicates for \"%2\"").arg(count).arg(name);
}

QString FileListCellView::closingRowTitle() {
    return QStringLiteral("Show All Duplicates");
}

ColoredDupView FileListCellView::badgeFor(std::uint64_t selected, std::uint64_t count) {
    ColoredDupView badge;
    badge.setSelectedDupsAllDups(QString::number(selected), QString::number(count));
    return badge;
}

FileListCellView::GroupRowLayout FileListCellView::layoutGroupRow(const QRectF& rect,
                                                                  const ColoredDupView& badge) {
    GroupRowLayout layout;
    const qreal top = rect.top();
    const qreal h = rect.height();
    // The icon is centred vertically and floored. A row 50 high puts it at top + 9.
    layout.icon = QRectF(rect.left() + kIconLeft, top + std::floor((h - kIconSize) / 2), kIconSize,
                         kIconSize);
    // The badge places itself within the row width. The name and size get the room up to 10 points
    // before the badge, and never less than 0 wide.
    const qreal badgeX = rect.left() + badge.xInRowOfWidth(rect.width());
    layout.badge = QRectF(badgeX, top + std::floor((h - ColoredDupView::kHeight) / 2),
                          badge.width(), ColoredDupView::kHeight);
    const qreal textX = rect.left() + kTextLeft;
    layout.name = QRectF(textX, top + 6, std::max<qreal>(0, badgeX - textX - 10), 19);
    // The name band runs from 6 to 25 below the row top and the size band from 26 to 42.
    layout.size = QRectF(textX, top + 26, std::max<qreal>(0, badgeX - textX - 10), 16);
    return layout;
}

QRectF FileListCellView::closingLinkRect(const QRectF& rect) {
    // The link's area is the row inset 20 on each side and 10 top and bottom. editorEvent tests
    // clicks against this same rect.
    return QRectF(rect.left() + 20, rect.top() + 10, rect.width() - 40, rect.height() - 20);
}

CellWithCustomSelection::CellFlags FileListCellView::cellFlags(const QStyleOptionViewItem&,
                                                               const QModelIndex& index) const {
    CellFlags flags;
    // Without a callback the value is -1, so no row is marked selected or above-selected.
    const int selected = m_selectedRow ? m_selectedRow() : -1;
    flags.selected = selected >= 0 && index.row() == selected;
    // Marks the row just before the selected one, for the custom selection drawing.
    flags.aboveSelected = selected >= 0 && index.row() + 1 == selected;
    flags.inActive = !ListKeys::isFirstResponder(view());
    flags.even = index.row() % 2 == 0;
    return flags;
}

QSize FileListCellView::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const bool header = m_rows.isHeaderRow(index.row());
    return QSize(option.rect.width(), header ? kHeaderRowHeight : kGroupRowHeight);
}

void FileListCellView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const int row = index.row();
    // A row is a header, else a group entry, else the closing row.
    if (m_rows.isHeaderRow(row)) {
        m_header.draw(*painter, option.rect, m_rows.headerTitleAt(row));
        return;
    }
    if (const GroupListEntry* entry = m_rows.entryAt(row)) {
        paintGroupRow(*painter, option, index, *entry);
        return;
    }
    paintClosingRow(*painter, option, index);
}

void FileListCellView::paintGroupRow(QPainter& painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index, const GroupListEntry& entry) const {
    const CellFlags flags = cellFlags(option, index);
    // save and restore keep this row's font, pen and smooth-pixmap hint from carrying over to the
    // next row.
    painter.save();
    drawBackground(painter, option.rect, flags);
    const std::uint64_t count = entry.group->getTotalCount();
    const std::uint64_t selected = entry.group->getSelectedCountWithDuplicatesFolderContent();
    const ColoredDupView badge = badgeFor(selected, count);
    const GroupRowLayout layout = layoutGroupRow(option.rect, badge);

    // The device pixel ratio sets both the icon's resolution and its cache key.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap icon = iconFor(entry, ratio);
    if (!icon.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(layout.icon, icon, QRectF(icon.rect()));
    }
    painter.setFont(Fonts::fontWithName(QStringLiteral("HelveticaNeue"), kNameFontSize));
    painter.setPen(textColor(flags.selected));
    painter.drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(entry.group->getGroupName(), Qt::ElideRight,
                                                      int(layout.name.width())));
    painter.setFont(Fonts::fontWithName(QStringLiteral("HelveticaNeue"), kSizeFontSize));
    painter.setPen(sizeTextColor(flags.selected));
    painter.drawText(layout.size, Qt::AlignLeft | Qt::AlignVCenter, sizeText(entry.size));
    badge.drawRect(painter, layout.badge);
    painter.restore();
}

void FileListCellView::paintClosingRow(QPainter& painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    CellFlags flags = cellFlags(option, index);
    // The closing row is never drawn as selected, even when it is the selected row.
    flags.selected = false;
    painter.save();
    drawBackground(painter, option.rect, flags);
    QFont font = Fonts::fontWithName(QStringLiteral("HelveticaNeue"), 13);
    font.setUnderline(true);
    painter.setFont(font);
    painter.setPen(Palette::quickHintUnderlineButtonColor());
    painter.drawText(closingLinkRect(option.rect), Qt::AlignCenter, closingRowTitle());
    painter.restore();
}

QPixmap FileListCellView::iconFor(const GroupListEntry& entry, qreal ratio) const {
    // Folders and files without extension have a fixed key, files their extension.
    const QString& typeKey = m_rows.typeKeyOf(entry);
    const QString& typeTitle = m_rows.typeTitleOf(entry);
    // Including the ratio means a different pixel ratio gets its own cache entry, for example
    // "jpg@1" and "jpg@2".
    const QString key = typeKey + QLatin1Char('@') + QString::number(ratio);
    if (const auto found = m_icons.constFind(key); found != m_icons.cend())
        return *found;
    QIcon icon;
    // For folders, the theme's folder icon is tried first, with PreviewView's directory icon as
    // the fallback.
    if (typeTitle == QLatin1String("Folders")) {
        PreviewFacts facts;
        facts.isDir = true;
        icon = QIcon::fromTheme(QStringLiteral("folder"));
        if (icon.isNull())
            icon = PreviewView::iconForFacts(facts);
    } else {
        // Read from the name alone: "x.<extension>" has the type of every such file.
        icon = PreviewView::iconForPath(typeTitle == QLatin1String("Others")
                                            ? QByteArray("x")
                                            : QByteArray("x.") + typeKey.toUtf8());
    }
    // 32 by 32 logical points, rendered at the given ratio. The pixmap is cached even if it is
    // null.
    QPixmap pixmap = icon.pixmap(QSize(int(kIconSize), int(kIconSize)), ratio);
    m_icons.insert(key, pixmap);
    return pixmap;
}

bool FileListCellView::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    const GroupListEntry* entry = m_rows.entryAt(index.row());
    // Header and closing rows, and help events that are not tooltips, are left to the base class.
    if (!entry || event->type() != QEvent::ToolTip)
        return CellWithCustomSelection::helpEvent(event, view, option, index);
    const std::uint64_t count = entry->group->getTotalCount();
    const std::uint64_t selected = entry->group->getSelectedCountWithDuplicatesFolderContent();
    // The badge and layout are rebuilt exactly as paintGroupRow builds them, so the hit areas
    // match what is drawn.
    const GroupRowLayout layout = layoutGroupRow(option.rect, badgeFor(selected, count));
    QString tip;
    if (layout.badge.contains(event->pos()))
        tip = badgeToolTip(selected, count, entry->group->getGroupName());
    else if (layout.size.contains(event->pos()))
        tip = sizeToolTip(count, entry->size);
    // Over the icon or name, any tooltip still shown is hidden.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), ShownText::richText(tip), view);
    // The event is claimed in every case, so the base class shows no tooltip of its own.
    return true;
}

bool FileListCellView::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Only a release is handled here, so presses still go to the base class.
    if (event->type() == QEvent::MouseButtonRelease && m_rows.isClosingRow(index.row())) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            closingLinkRect(option.rect).contains(mouse->position())) {
            // FileListVC connects this signal queued, so the list reloads after this event has
            // returned.
            emit showAllDuplicatesClicked();
            return true;
        }
    }
    return CellWithCustomSelection::editorEvent(event, model, option, index);
}
