/*
 * Sets up and detaches the copies tables alike, and folds repeated reload requests into one call
 * on the next loop turn.
 */
#include "Browser/Common/CopiesTable.h"

#include "Toolkit/TableViewWithArrowHandling.h"

#include <QHeaderView>
#include <QTimer>

namespace CopiesTable {

TableViewWithArrowHandling* create(QWidget* parent, QAbstractItemModel* model) {
    auto* table = new TableViewWithArrowHandling(parent);
    table->setModel(model);
    table->horizontalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return table;
}

void detach(QAbstractItemView* table) {
    table->setItemDelegate(nullptr);
    table->setModel(nullptr);
}

} // namespace CopiesTable

void ScheduledReload::schedule() {
    if (m_scheduled)
        return;
    m_scheduled = true;
    // With m_owner as context, the call is dropped once the owner is destroyed; the flag skips it
    // when reloaded() ran meanwhile.
    QTimer::singleShot(0, m_owner, [this] {
        if (m_scheduled)
            m_reload();
    });
}
