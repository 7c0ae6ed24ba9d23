/*
 * Hosts a single-selection table of picker rows with one floating button laid over its viewport at
 * the marked row. Rows arrive through reload, which makes the table's selection match the marked
 * row without reporting it back, scrolls to it and places the button. User selection changes and
 * context-menu requests are passed on to the onSelectionChanged and onContextMenu callbacks. The
 * button is placed again after scrolls, column resizes and, queued, viewport resizes, and it is
 * hidden when no row is marked or its spot lies outside the viewport.
 */
#include "Browser/Similars/PickerList.h"

#include "Browser/Similars/FolderListCellView.h"
#include "Browser/Similars/PickerListModel.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/TableViewWithArrowHandling.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

// The table is a child of host and the model a child of this object; heaps chooses the heaps cell
// view, otherwise the folder one.
PickerList::PickerList(QWidget* host, bool heaps)
    : QObject(host), m_table(new TableViewWithArrowHandling(host)),
      m_model(new PickerListModel(this)) {
    m_table->setModel(m_model);
    m_cell =
        heaps ? new HeapsListCellView(m_table, m_model) : new FolderListCellView(m_table, m_model);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(FolderListCellView::kRowHeight);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setMouseTracking(true);

    // As a child of the viewport, the button takes geometry in viewport coordinates, the same as
    // the cell view's rects. It stays hidden until a row is marked.
    m_checkbox = new ButtonWithTrackingArea(m_table->viewport());
    m_checkbox->setObjectName(QStringLiteral("checkbox"));
    m_checkbox->setImagePosition(TitleButton::ImagePosition::ImageOnly);
    m_checkbox->hide();

    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // m_syncing silences reports made during reload, so only the user's choices reach the
        // callback. An emptied selection reports -1.
        if (m_syncing || !onSelectionChanged)
            return;
        const QModelIndexList rows = m_table->selectionModel()->selectedRows();
        onSelectionChanged(rows.isEmpty() ? -1 : rows.first().row());
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (onContextMenu)
            onContextMenu(at);
    });
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { placeCheckbox(); });
    // The column follows the list's width a moment after the viewport has resized.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { placeCheckbox(); });
    m_table->viewport()->installEventFilter(this);
}

void PickerList::reload(const std::vector<PickerRow>& rows) {
    m_syncing = true;
    m_model->setRows(rows);
    const int marked = markedRow();
    // The table's selection is set to match the model's marked row, or cleared when no row is
    // marked.
    if (marked >= 0)
        m_table->selectionModel()->select(m_model->index(marked),
                                          QItemSelectionModel::ClearAndSelect);
    else
        m_table->selectionModel()->clearSelection();
    m_syncing = false;
    // scrollRowToVisible ignores -1 and rows out of range.
    scrollRowToVisible(marked);
    placeCheckbox();
}

int PickerList::rowCount() const {
    return m_model->rowCount();
}

// Reads the model's flags, not the table's selection, so the button follows the rows last
// reloaded. The first flagged row wins, and -1 means none.
int PickerList::markedRow() const {
    const auto& rows = m_model->rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].selected)
            return int(i);
    return -1;
}

void PickerList::scrollRowToVisible(int row) {
    if (row >= 0 && row < rowCount())
        m_table->scrollTo(m_model->index(row));
}

void PickerList::selectTableRow(int row) {
    if (row < 0 || row >= rowCount())
        return;
    m_table->selectionModel()->select(m_model->index(row), QItemSelectionModel::ClearAndSelect);
}

int PickerList::rowAt(const QPoint& viewportPoint) const {
    return m_table->rowAt(viewportPoint.y());
}

void PickerList::placeCheckbox() {
    const int marked = markedRow();
    const QRectF place = m_cell->checkboxRect(marked);
    // A spot that only partly overlaps the viewport still shows the button.
    if (marked < 0 || !m_table->viewport()->rect().intersects(place.toRect())) {
        m_checkbox->hide();
        return;
    }
    m_checkbox->setGeometry(place.toRect());
    m_checkbox->show();
    m_checkbox->raise();
}

bool PickerList::eventFilter(QObject* watched, QEvent* event) {
    // The column takes the new width only after the viewport's resize: place the button
    // once that has happened.
    if (watched == m_table->viewport() && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(
            this, [this] { placeCheckbox(); }, Qt::QueuedConnection);
    // The event goes on to the default handler, so the resize itself is never swallowed.
    return QObject::eventFilter(watched, event);
}
