/*
 * Paints the rows of a folder list and answers tooltips on them. Each row shows a folder icon with
 * selection-count badges, a name, a count line, a size column and a check box. layoutFor turns a
 * row rectangle and a badge width into these parts. paint, helpEvent and checkboxRect all use
 * layoutFor, so drawing, tooltip hit tests and check-box clicks agree on where each part is. A
 * single hidden badge view serves every row: prepareBadges fills it for one row and reports its
 * width just before that row is laid out and rendered.
 */
#include "Browser/Similars/FolderListCellView.h"

#include "Browser/Common/ListKeys.h"
#include "Browser/Similars/PickerListModel.h"
#include "Browser/Similars/PickerTexts.h"
#include "Categories/FileSize.h"
#include "Toolkit/DarkImageName.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/ImageStore.h"
#include "Toolkit/ImageWithBadgeView.h"
#include "Toolkit/Palette.h"
#include "Toolkit/ShownText.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHash>
#include <QHelpEvent>
#include <QIcon>
#include <QPainter>
#include <QToolTip>
#include <QtMath>

namespace {

constexpr qreal kIconSize = 32;
constexpr qreal kBadgeHeight = 40;
constexpr qreal kLeft = 8;
constexpr qreal kRight = 8;
constexpr qreal kSizeWidth = 70;
// Below this width beside the size, a name shows little more than its first and last letters.
constexpr qreal kLeastNameWidth = 100;
constexpr qreal kNameFont = 13;
constexpr qreal kSmallFont = 11;

} // namespace

FolderListCellView::FolderListCellView(QAbstractItemView* view, const PickerListModel* model)
    : CellWithCustomSelection(view), m_model(model), m_badgeView(new ImageWithBadgeView) {
    // The view has no parent and is never shown, so the destructor deletes it. Its 39 width is the
    // same badge width that checkboxRect lays out with.
    m_badgeView->resize(39, int(kBadgeHeight));
}

FolderListCellView::~FolderListCellView() {
    delete m_badgeView;
}

FolderListCellView::Layout FolderListCellView::layoutFor(const QRectF& row, qreal badgeWidth) {
    Layout layout;
    const qreal midY = row.center().y();
    layout.badge = QRectF(row.left() + kLeft, midY - kBadgeHeight / 2, badgeWidth, kBadgeHeight);
    // The check box is placed from the row's right edge only, so its place never depends on the
    // badge width.
    layout.checkbox = QRectF(row.right() - kRight - kCheckboxSize, midY - kCheckboxSize / 2,
                             kCheckboxSize, kCheckboxSize);
    const qreal textLeft = layout.badge.right() + 4;
    layout.size =
        QRectF(layout.checkbox.left() - 8 - kSizeWidth, row.top(), kSizeWidth, row.height() - 1);
    // The name starts at the badge view's right edge, whose width follows its badges.
    const qreal textWidth = std::max<qreal>(0, layout.size.left() - 6 - textLeft);
    layout.name = QRectF(textLeft, row.top() + 6, textWidth, 19);
    layout.count = QRectF(textLeft, row.top() + 25, textWidth, 16);
    if (textWidth >= kLeastNameWidth)
        return layout;
    // In a stacked row the name takes the whole width up to the check box, and the size moves down
    // onto the count's line, right-aligned at the same end.
    layout.stacked = true;
    const qreal lineEnd = layout.checkbox.left() - 8;
    layout.name.setWidth(std::max<qreal>(0, lineEnd - textLeft));
    layout.size =
        QRectF(lineEnd - kSizeWidth, layout.count.top(), kSizeWidth, layout.count.height());
    return layout;
}

namespace {

// Where the count is drawn. Sharing its line with the size (in the count's font, so the two
// share one baseline), it reaches up to the size's own text rather than to its column.
QRectF shownCountRect(const FolderListCellView::Layout& layout, const QString& size) {
    QRectF count = layout.count;
    if (layout.stacked) {
        const QFontMetricsF metrics(
            Fonts::fontWithName(QStringLiteral("HelveticaNeue"), kSmallFont));
        // The count ends 8 points before the size text's own left edge. A short size therefore
        // leaves more room for the count than the 70-wide column would.
        count.setRight(
            std::max(count.right(), layout.size.right() - 8 - metrics.horizontalAdvance(size)));
    }
    return count;
}

} // namespace

QColor FolderListCellView::countColor(bool selected) {
    const QColor c = Palette::sizeLabelColor();
    // Unselected rows draw the count in the size label's colour at half opacity; selected rows use
    // it at full strength.
    return selected
               ? c
               : Palette::properColorWithRedGreenBlueAlpha(c.redF(), c.greenF(), c.blueF(), 0.5f);
}

QPixmap FolderListCellView::folderIcon(qreal ratio) {
    // Keyed by device pixel ratio, so each screen density loads the icon once. The theme's folder
    // icon is used when there is one, and the image store's icon otherwise.
    static QHash<qreal, QPixmap> cache;
    if (const auto found = cache.constFind(ratio); found != cache.cend())
        return *found;
    QIcon icon = QIcon::fromTheme(QStringLiteral("folder"));
    if (icon.isNull())
        icon = ImageStore::icon(
            DarkImageName::prependDarkPrefixIfNeeded(QStringLiteral("preview_folder")));
    QPixmap pixmap = icon.pixmap(QSize(int(kIconSize), int(kIconSize)), ratio);
    pixmap.setDevicePixelRatio(ratio);
    cache.insert(ratio, pixmap);
    return pixmap;
}

qreal FolderListCellView::prepareBadges(const PickerRow& row, qreal ratio) const {
    // This must run for each row right before its layout and render. The shared badge view holds
    // only the last row's numbers, and its width feeds layoutFor.
    m_badgeView->setImageWithSelectedBadgeNumberAndSimilarSelectedBadgeNumber(
        folderIcon(ratio), int(row.selectedCount), int(row.similarSelectedCount));
    return m_badgeView->width();
}

QRectF FolderListCellView::checkboxRect(int row) const {
    const QAbstractItemView* list = view();
    if (!list || !m_model || !m_model->row(row))
        return {};
    const QRect visual = list->visualRect(m_model->index(row));
    return layoutFor(visual, 39).checkbox;
}

CellWithCustomSelection::CellFlags FolderListCellView::cellFlags(const QStyleOptionViewItem&,
                                                                 const QModelIndex& index) const {
    CellFlags flags;
    const PickerRow* row = m_model ? m_model->row(index.row()) : nullptr;
    const PickerRow* next = m_model ? m_model->row(index.row() + 1) : nullptr;
    flags.selected = row && row->selected;
    // Set when the next row is selected, as the selection drawing needs to know.
    flags.aboveSelected = next && next->selected;
    flags.inActive = !ListKeys::isFirstResponder(view());
    flags.even = index.row() % 2 == 0;
    return flags;
}

void FolderListCellView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const PickerRow* row = m_model ? m_model->row(index.row()) : nullptr;
    if (!row)
        return;
    const CellFlags flags = cellFlags(option, index);
    // The badge picture is sized in device pixels. For example, a 39×40 badge at ratio 2 gives a
    // 78×80 pixmap, which is then drawn back at 39×40 points.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->save();
    drawBackground(*painter, option.rect, flags);
    const Layout layout = layoutFor(option.rect, prepareBadges(*row, ratio));
    // The badge view is drawn into a picture of its own first: it is never shown, and
    // rendering a widget straight into a row's painter would inherit the row's clipping.
    QPixmap badges(
        QSize(qCeil(layout.badge.width() * ratio), qCeil(layout.badge.height() * ratio)));
    badges.setDevicePixelRatio(ratio);
    badges.fill(Qt::transparent);
    // The pixmap is filled transparent and rendered without DrawWindowBackground, so only the
    // badge view's painting lands on the row.
    m_badgeView->render(&badges, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->drawPixmap(layout.badge.topLeft(), badges);

    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(Fonts::fontWithName(QStringLiteral("HelveticaNeue"), kNameFont));
    painter->setPen(textColor(flags.selected));
    const QString name = row->facts ? row->facts->displayName : QString();
    painter->drawText(
        layout.name, Qt::AlignLeft | Qt::AlignVCenter,
        painter->fontMetrics().elidedText(name, Qt::ElideMiddle, int(layout.name.width())));
    painter->setFont(Fonts::fontWithName(QStringLiteral("HelveticaNeue"), kSmallFont));
    painter->setPen(countColor(flags.selected));
    const QString count =
        PickerTexts::countLabel.arg(row->count).arg(row->facts ? row->facts->childCount : 0);
    const QString size = FileSize::formatMemoryStringDot1(row->duplicateSize);
    const QRectF countRect = shownCountRect(layout, size);
    painter->drawText(
        countRect, Qt::AlignLeft | Qt::AlignVCenter,
        painter->fontMetrics().elidedText(count, Qt::ElideRight, int(countRect.width())));
    // A stacked size shares the count's line and keeps its 11-point font so both sit on one
    // baseline. A size beside the name uses 12 points.
    if (!layout.stacked)
        painter->setFont(Fonts::fontWithName(QStringLiteral("HelveticaNeue"), 12));
    painter->setPen(sizeTextColor(flags.selected));
    painter->drawText(layout.size, Qt::AlignRight | Qt::AlignVCenter, size);
    painter->restore();
}

QSize FolderListCellView::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {200, kRowHeight};
}

bool FolderListCellView::helpEvent(QHelpEvent* event, QAbstractItemView* list,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    const PickerRow* row = m_model ? m_model->row(index.row()) : nullptr;
    // Any other event, a missing row, or no tips callback goes to the base class.
    if (!event || event->type() != QEvent::ToolTip || !row || !m_tips)
        return CellWithCustomSelection::helpEvent(event, list, option, index);
    const Tips tips = m_tips(*row);
    // Laid out at ratio 1 only to learn where the parts are; nothing is drawn here.
    const Layout layout = layoutFor(option.rect, prepareBadges(*row, 1.0));
    const QPointF at = event->pos();
    QString text;
    // The count as drawn first: on a narrow row it reaches into the size's column.
    if (shownCountRect(layout, FileSize::formatMemoryStringDot1(row->duplicateSize)).contains(at))
        text = tips.count;
    else if (layout.size.contains(at))
        text = tips.size;
    else if (layout.badge.contains(at))
        text = tips.badge;
    // Returning true with no text hides any tooltip left over from another part. It also keeps the
    // base class from showing one of its own.
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), ShownText::richText(text), list);
    return true;
}
