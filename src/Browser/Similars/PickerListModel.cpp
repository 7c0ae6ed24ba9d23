/*
 * Keeps one list's rows for its table and tells the view what changed. setRows compares the
 * incoming rows with the held ones on every field a cell shows. When they match, it only moves the
 * "selected" marks and emits one dataChanged per row whose mark changed. Otherwise it resets the
 * whole model. Comparing rows reads pending similar-selected counts without making them; only
 * row() makes them.
 */
#include "Browser/Similars/PickerListModel.h"

#include <cstdint>
#include <optional>

namespace {

// A row's similar-selected count once made, none while it is pending. A count made on a
// read of one copy of a row is made for every copy that shares its pending count.
std::optional<uint64_t> similarSelectedMade(const PickerRow& row) {
    if (!row.similarSelectedPending)
        return row.similarSelectedCount;
    if (row.similarSelectedPending->counted)
        return row.similarSelectedPending->value;
    return std::nullopt;
}

// A made count in |a| matches only a made count in |b| with the same value. A pending |a| matches
// only a |b| that holds the very same pending count.
bool sameSimilarSelected(const PickerRow& a, const PickerRow& b) {
    const std::optional<uint64_t> made = similarSelectedMade(a);
    return made ? made == similarSelectedMade(b)
                : a.similarSelectedPending == b.similarSelectedPending;
}

// Every shown field except "selected", so two lists equal here differ at most in which row is
// marked.
bool showsSame(const PickerRow& a, const PickerRow& b) {
    return a.folderData == b.folderData && a.heap == b.heap && a.folder == b.folder &&
           a.facts == b.facts && a.count == b.count && a.selectedCount == b.selectedCount &&
           a.duplicateSize == b.duplicateSize && sameSimilarSelected(a, b);
}

} // namespace

bool PickerListModel::showsSameRows(const std::vector<PickerRow>& rows) const {
    if (rows.size() != m_rows.size())
        return false;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!showsSame(rows[i], m_rows[i]))
            return false;
    return true;
}

void PickerListModel::setRows(const std::vector<PickerRow>& rows) {
    // A different length or any shown difference resets the model, because rows may have moved and
    // per-row updates could not say where to.
    if (!showsSameRows(rows)) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    // Moving the mark from row 3 to row 5 emits dataChanged for row 3 and for row 5 only, and
    // copies nothing else.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (m_rows[i].selected == rows[i].selected)
            continue;
        m_rows[i].selected = rows[i].selected;
        const QModelIndex changed = index(int(i));
        emit dataChanged(changed, changed);
    }
}

int PickerListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PickerListModel::data(const QModelIndex& index, int role) const {
    // Only column 0 of a valid index has data. row() makes a pending count on this read even
    // though only the name and duplicateSize are answered.
    const PickerRow* r = index.isValid() && index.column() == 0 ? row(index.row()) : nullptr;
    if (!r)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return r->facts ? r->facts->displayName : QString();
    case DuplicateSizeRole:
        return QVariant::fromValue<quint64>(r->duplicateSize);
    default:
        return {};
    }
}
