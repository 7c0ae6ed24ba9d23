/*
 * Draws and handles each row of the review panel's list of chosen copies. configure turns a
 * DuplicateItem and the panel's state into a CellConfiguration, layoutForWidth places the row's
 * parts, and paintRow draws them. The cell view keeps no row state of its own: it asks the panel
 * for a row's configuration each time it paints, shows a tool tip or takes a click. One hover row
 * at a time shows the open-folder button, and a press on a checkbox or that button acts only when
 * the release lands on the same part of the same row.
 */
#include "Browser/Review/SelectedFilesCellView.h"

#include "Browser/Review/SelectedFilesTexts.h"
#include "Browser/Review/SelectedFilesVC.h"
#include "Categories/FileSize.h"
#include "FileTree/FileSystemItem.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesGroup.h"
#include "Toolkit/DarkImageName.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/ImageStore.h"
#include "Toolkit/Palette.h"
#include "Toolkit/PreviewView.h"
#include "Toolkit/ShownText.h"

#include <QAbstractItemView>
#include <QFile>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// Sizes and widths of the row's parts; layoutForWidth puts the checkbox and icon at the left and
// stacks the open-folder button, date and size from the right.
constexpr qreal kCheckboxSize = 16;
constexpr qreal kIconSize = 32;
constexpr qreal kOpenFolderSize = 22;
constexpr qreal kSizeWidth = 80;
constexpr qreal kDateWidth = 160;

QString dark(const QString& name) {
    return DarkImageName::prependDarkPrefixIfNeeded(name);
}

// Takes the text after the last slash, so "/a/b.txt" gives "b.txt", a path with no slash is used
// whole and one ending in a slash gives an empty name.
QString lastComponent(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return QFile::decodeName(slash >= 0 ? path.mid(slash + 1) : path);
}

} // namespace

// A row without an item, or whose path or parent folder path is empty, keeps hasContent false:
// only its stripe, highlight and checkbox-enabled state are set, and nothing but the background is
// painted.
SelectedFilesCellView::CellConfiguration
SelectedFilesCellView::configure(const DuplicateItem* item, int row, qint64 selectedRow,
                                 bool removeIsOn, bool allowAllCopies, bool disabled,
                                 const QString& dateText) {
    CellConfiguration c;
    c.disabled = disabled;
    const QByteArray path = item ? item->getFileItemPath() : QByteArray();
    const QByteArray folderPath = item ? item->getParentFolderItemPath() : QByteArray();
    if (!path.isEmpty() && !folderPath.isEmpty()) {
        c.hasContent = true;
        c.path = path;
        c.name = lastComponent(c.path);
        c.folderPath = QFile::decodeName(folderPath);
        const FileSystemItem* node = item->getFileSystemItem();
        c.isFolder = node && node->isDir();
        // A negative logical size is shown as 0, and a copy without a tree node shows 0 as well.
        c.sizeText = FileSize::formatMemoryStringDot1(
            node ? static_cast<std::uint64_t>(std::max<std::int64_t>(0, node->logicalSize())) : 0);
        c.dateText = dateText;
        c.checkboxImage = dark(QStringLiteral("checkbox0"));
        c.checkboxAlternateImage = dark(QStringLiteral("checkbox1"));
        c.checkboxAction = CheckboxAction::Check;
        if (const auto group = item->getGroup()) {
            const std::uint64_t selected = group->getSelectedCountWithDuplicatesFolderContent();
            const std::uint64_t total = group->getTotalCount();
            // Example: 2 of a group's 3 copies ticked and this one not, so 2 + 1 == 3 and ticking
            // it would take the last copy; without allowAllCopies the box gets the last-copy image
            // with no alternate, and a click goes to disabledCheckboxPressed instead of ticking.
            if (!item->isSelected() && selected + 1 == total) {
                c.checkboxToolTip = SelectedFilesTexts::lastCopyToolTip();
                if (allowAllCopies) {
                    c.checkboxImage = dark(QStringLiteral("checkbox0_red"));
                    c.checkboxAlternateImage = dark(QStringLiteral("checkbox1_red"));
                } else {
                    c.checkboxImage = dark(QStringLiteral("checkbox_LastCopy"));
                    c.checkboxAlternateImage.clear();
                    c.checkboxAction = CheckboxAction::LastCopy;
                }
            }
            // Once every copy of the group is ticked, the ticked image of each of its rows turns
            // red.
            if (selected == total)
                c.checkboxAlternateImage = dark(QStringLiteral("checkbox1_red"));
        }
        c.checked = item->isSelected();
    }
    c.even = row % 2 == 0;
    c.selected = row == selectedRow;
    // No checkbox can be clicked while a removal run is on.
    c.checkboxEnabled = !removeIsOn;
    // Last-copy rows keep the last-copy tool tip set above; only plain rows get the tick or untick
    // text.
    if (c.checkboxAction == CheckboxAction::Check && c.hasContent)
        c.checkboxToolTip = c.checked ? SelectedFilesTexts::deselectFromRemovalToolTip()
                                      : SelectedFilesTexts::selectForRemovalToolTip();
    return c;
}

// Example for width 600: open-folder at 566, date from 394, size from 302, text from 84 with width
// 202; below width 398 the text width is held at 0.
SelectedFilesCellView::Layout SelectedFilesCellView::layoutForWidth(qreal width) {
    Layout l;
    // The same row height is what sizeHint returns, so every part is centred in the height the
    // list gives the row.
    const qreal h = kRowHeight;
    l.checkbox = QRectF(14, (h - kCheckboxSize) / 2, kCheckboxSize, kCheckboxSize);
    l.icon = QRectF(42, (h - kIconSize) / 2, kIconSize, kIconSize);
    l.openFolderButton = QRectF(width - 12 - kOpenFolderSize, (h - kOpenFolderSize) / 2,
                                kOpenFolderSize, kOpenFolderSize);
    l.date = QRectF(l.openFolderButton.left() - 12 - kDateWidth, 0, kDateWidth, h);
    l.size = QRectF(l.date.left() - 12 - kSizeWidth, 0, kSizeWidth, h);
    const qreal textLeft = l.icon.right() + 10;
    const qreal textWidth = std::max<qreal>(0, l.size.left() - 16 - textLeft);
    l.name = QRectF(textLeft, 5, textWidth, 18);
    l.folder = QRectF(textLeft, 23, textWidth, 16);
    return l;
}

SelectedFilesCellView::SelectedFilesCellView(QAbstractItemView* view, SelectedFilesVC* controller)
    : TableCellViewWithTracking(view), m_controller(controller) {}

// qobject_cast gives null when the stored object is null or not a SelectedFilesVC; every caller
// then does nothing or defers to the base class.
SelectedFilesVC* SelectedFilesCellView::controller() const {
    return qobject_cast<SelectedFilesVC*>(m_controller.data());
}

QSize SelectedFilesCellView::sizeHint(const QStyleOptionViewItem& option,
                                      const QModelIndex&) const {
    return QSize(option.rect.width(), kRowHeight);
}

QIcon SelectedFilesCellView::iconFor(const CellConfiguration& configuration) const {
    // Icons come from the name's type alone (no disk access while painting), one per type.
    const qsizetype dot = configuration.name.lastIndexOf(QLatin1Char('.'));
    // Example: "Report.PDF" gives "pdf", a name like ".bashrc" (dot at 0) shares the empty key
    // with names without a type, and every folder shares "/".
    const QString key = configuration.isFolder
                            ? QStringLiteral("/")
                            : (dot > 0 ? configuration.name.mid(dot + 1).toLower() : QString());
    auto found = m_icons.constFind(key);
    if (found != m_icons.constEnd())
        return found.value();
    // Only the first name of each key is looked at; later names with the same key get the cached
    // icon.
    PreviewFacts facts = PreviewRenderer::factsForName(configuration.path);
    facts.isDir = configuration.isFolder;
    if (configuration.isFolder) {
        facts.iconName = QStringLiteral("folder");
        facts.genericIconName.clear();
    }
    const QIcon icon = PreviewView::iconForFacts(facts);
    m_icons.insert(key, icon);
    return icon;
}

void SelectedFilesCellView::paintRow(QPainter& p, const QRectF& bounds, const CellConfiguration& c,
                                     bool showHoverButton) const {
    // The stripe, the highlight over it and a one-unit separator at the bottom are drawn for every
    // row, even an empty one.
    p.fillRect(bounds, c.even ? Palette::reviewEvenRowColor() : Palette::reviewOddRowColor());
    if (c.selected)
        p.fillRect(bounds, Palette::selectedRowColor());
    p.fillRect(QRectF(bounds.left(), bounds.bottom() - 1, bounds.width(), 1),
               Palette::separatorColor());
    if (!c.hasContent)
        return;

    const Layout l = layoutForWidth(bounds.width());
    // Translating to the row's corner lets the layout's row-relative rectangles be drawn as they
    // are; restore at the end undoes it for the next row.
    p.save();
    p.translate(bounds.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A disabled row fades its content but not the background already drawn.
    p.setOpacity(c.disabled ? kDisabledAlpha : 1.0);

    const QString box = c.shownCheckboxImage();
    if (!box.isEmpty()) {
        // A check box that cannot be clicked during a run is drawn faded, as a disabled button.
        p.save();
        if (!c.checkboxEnabled)
            p.setOpacity(p.opacity() * 0.5);
        ImageStore::draw(p, box, l.checkbox);
        p.restore();
    }
    iconFor(c).paint(&p, l.icon.toRect());

    // Name and folder are elided in the middle so both ends of them stay visible; the size text is
    // drawn whole.
    const auto elided = [&p](const QString& text, const QRectF& rect, Qt::TextElideMode mode) {
        return p.fontMetrics().elidedText(text, mode, int(rect.width()));
    };
    p.setFont(Fonts::font(13, Fonts::Weight::Medium));
    p.setPen(Palette::commonTextColor());
    p.drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter, elided(c.name, l.name, Qt::ElideMiddle));
    p.setFont(Fonts::font(11));
    p.setPen(Palette::pathElementTextColor());
    p.drawText(l.folder, Qt::AlignLeft | Qt::AlignVCenter,
               elided(c.folderPath, l.folder, Qt::ElideMiddle));
    p.setFont(Fonts::font(12));
    p.setPen(Palette::sizeLabelColor());
    p.drawText(l.size, Qt::AlignRight | Qt::AlignVCenter, c.sizeText);
    p.drawText(l.date, Qt::AlignRight | Qt::AlignVCenter,
               elided(c.dateText, l.date, Qt::ElideRight));

    if (showHoverButton)
        ImageStore::draw(p, dark(QStringLiteral("btn_openfolder")), l.openFolderButton);
    p.restore();
}

void SelectedFilesCellView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // Without a panel no row is painted at all.
    const SelectedFilesVC* panel = controller();
    if (!panel)
        return;
    const CellConfiguration c = panel->cellConfigurationForRow(index.row());
    // The texts keep their colours on the highlighted row: the platform's selection look is
    // never used, the panel draws its own.
    paintRow(*painter, option.rect, c,
             index.row() == m_hoverButtonRow && !c.disabled && !panel->removeIsOn());
}

bool SelectedFilesCellView::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    const SelectedFilesVC* panel = controller();
    // Events other than tool tips, or any event without a panel, go to the base class.
    if (!panel || !event || event->type() != QEvent::ToolTip)
        return TableCellViewWithTracking::helpEvent(event, view, option, index);
    int row = -1;
    if (partAt(event->pos(), &row) == Part::Checkbox) {
        const QString tip = panel->cellConfigurationForRow(row).checkboxToolTip;
        if (!tip.isEmpty()) {
            QToolTip::showText(event->globalPos(), ShownText::richText(tip), view);
            return true;
        }
    }
    // A tool tip anywhere else over the list hides the one showing and is taken here, so the base
    // class shows none.
    QToolTip::hideText();
    event->ignore();
    return true;
}

SelectedFilesCellView::Part SelectedFilesCellView::partAt(const QPoint& viewportPosition,
                                                          int* row) const {
    QAbstractItemView* list = view();
    if (!list || !controller())
        return Part::None;
    const QModelIndex index = list->indexAt(viewportPosition);
    if (!index.isValid())
        return Part::None;
    *row = index.row();
    const QRect rect = list->visualRect(index);
    const Layout l = layoutForWidth(rect.width());
    const QPointF inRow = QPointF(viewportPosition - rect.topLeft());
    // The checkbox's click area reaches 4 units past each side, a 24 by 24 square around the 16 by
    // 16 image.
    if (l.checkbox.adjusted(-4, -4, 4, 4).contains(inRow))
        return Part::Checkbox;
    // The open-folder button is hit only on the row that shows it.
    if (index.row() == m_hoverButtonRow && l.openFolderButton.contains(inRow))
        return Part::OpenFolder;
    return Part::None;
}

void SelectedFilesCellView::setHoverButtonRow(int row) {
    if (row == m_hoverButtonRow)
        return;
    QAbstractItemView* list = view();
    const int old = m_hoverButtonRow;
    m_hoverButtonRow = row;
    if (!list)
        return;
    // Only the old and new hover rows are repainted; -1 stands for no row and is skipped.
    for (int r : {old, row})
        if (r >= 0)
            list->viewport()->update(list->visualRect(list->model()->index(r, 0)));
}

void SelectedFilesCellView::mouseEntered(const QModelIndex& index) {
    mouseMoved(index, {});
}

void SelectedFilesCellView::mouseMoved(const QModelIndex& index, const QPoint&) {
    const SelectedFilesVC* panel = controller();
    // During a run, or over a disabled row, no row shows the button.
    const bool allowed = panel && !panel->removeIsOn() && !panel->isRowDisabled(index.row());
    setHoverButtonRow(allowed ? index.row() : -1);
}

void SelectedFilesCellView::mouseExited(const QModelIndex& index) {
    // Leaving a row other than the hover row changes nothing.
    if (index.row() == m_hoverButtonRow)
        setHoverButtonRow(-1);
}

bool SelectedFilesCellView::eventFilter(QObject* watched, QEvent* event) {
    QAbstractItemView* list = view();
    SelectedFilesVC* panel = controller();
    if (!list || watched != list->viewport() || !panel)
        return TableCellViewWithTracking::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        int row = -1;
        const Part part = partAt(mouse->position().toPoint(), &row);
        // A press on no part, or with another button, goes to the base class, so the list selects
        // rows as usual.
        if (part == Part::None || mouse->button() != Qt::LeftButton)
            break;
        m_pressedPart = part;
        m_pressedRow = row;
        return true; // the table's selection does not follow a click on a row's buttons
    }
    case QEvent::MouseButtonRelease: {
        if (m_pressedPart == Part::None)
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        int row = -1;
        const Part part = partAt(mouse->position().toPoint(), &row);
        const Part pressed = std::exchange(m_pressedPart, Part::None);
        // A release off the pressed part or row cancels the click but is still taken, so the list
        // does not see half a click.
        if (part != pressed || row != m_pressedRow)
            return true;
        // Read again at release: a run that began since the press has disabled the checkbox by
        // now, and its click is dropped.
        const CellConfiguration c = panel->cellConfigurationForRow(row);
        if (part == Part::OpenFolder) {
            panel->revealInFinderPressed(row);
        } else if (c.hasContent && c.checkboxEnabled) {
            if (c.checkboxAction == CheckboxAction::LastCopy) {
                // The checkbox's rectangle goes to the panel in global coordinates, found from the
                // row's cell and the layout.
                const QRect cell = list->visualRect(list->model()->index(row, 0));
                const QRect box =
                    layoutForWidth(cell.width()).checkbox.translated(cell.topLeft()).toRect();
                panel->disabledCheckboxPressed(
                    row, QRect(list->viewport()->mapToGlobal(box.topLeft()), box.size()));
            } else if (c.checkboxAction == CheckboxAction::Check) {
                panel->checkboxPressed(row);
            }
        }
        return true;
    }
    default:
        break;
    }
    return TableCellViewWithTracking::eventFilter(watched, event);
}
