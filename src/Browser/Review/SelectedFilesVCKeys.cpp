#include "Browser/Review/SelectedFilesVC.h"

#include "Browser/Review/SelectedFilesModel.h"
#include "Platform/ui/KeyEventFromQt.h"
#include "Toolkit/BlueTitleButton.h"
#include "Toolkit/TableViewWithArrowHandling.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QApplication>
#include <QKeyEvent>

// The review panel's keys and focus: while the panel is shown the focus stays among its own
// controls, and the panel answers its keys before the lists it covers can.

// ---- Keys and focus.

QList<QWidget*> SelectedFilesVC::focusChain() const {
    QList<QWidget*> chain;
    for (QWidget* widget :
         {static_cast<QWidget*>(m_table), static_cast<QWidget*>(m_sortByButton),
          static_cast<QWidget*>(m_deselectButton), static_cast<QWidget*>(m_selectButton),
          static_cast<QWidget*>(m_cancelButton), static_cast<QWidget*>(m_removeButton)}) {
        // A disabled button (drawn at half strength) is passed over, as the platform does.
        const auto* button = qobject_cast<const WhiteTitleButton*>(widget);
        if (widget->isVisibleTo(const_cast<SelectedFilesVC*>(this)) &&
            !(button && button->disabled()))
            chain << widget;
    }
    return chain;
}

bool SelectedFilesVC::focusNextPrevChild(bool next) {
    // Tab goes round the panel's own controls, never on to what it covers.
    const QList<QWidget*> chain = focusChain();
    if (chain.isEmpty())
        return true;
    const QWidget* focus = QApplication::focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < chain.size(); ++i)
        if (chain[i] == focus || chain[i]->isAncestorOf(focus))
            at = i;
    const qsizetype count = chain.size();
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void SelectedFilesVC::keepFocusInside(QWidget* old, QWidget* now) {
    // Only while the panel is up, and only for its own window: sheets, menus and the
    // preview panel are windows of their own.
    if (!now || !m_hasRemoveList || !isVisible() || now->window() != window() || now == this ||
        isAncestorOf(now))
        return;
    QWidget* back = old && isAncestorOf(old) ? old : m_table;
    back->setFocus(Qt::OtherFocusReason);
}

bool SelectedFilesVC::panelKeyPressed(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers != Qt::NoModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Remove runs from Remove alone: Return reaches the panel from its list, or from a
        // button the focus came to unseen, and only the latter being Remove presses it.
        if (window()->focusWidget() == m_removeButton && !m_removeButton->disabled())
            m_removeButton->performClick();
        return true;
    case Qt::Key_Escape:
        if (!m_cancelButton->disabled())
            m_cancelButton->performClick();
        return true;
    default:
        return false;
    }
}

void SelectedFilesVC::toggleHighlightedCheckbox() {
    const qint64 row = m_selectedDuplicateIndex;
    if (!itemAt(row))
        return;
    const SelectedFilesCellView::CellConfiguration c = cellConfigurationForRow(int(row));
    if (!c.hasContent || !c.checkboxEnabled)
        return;
    if (c.checkboxAction == SelectedFilesCellView::CheckboxAction::Check) {
        checkboxPressed(int(row));
    } else if (c.checkboxAction == SelectedFilesCellView::CheckboxAction::LastCopy) {
        const QRect cell = m_table->visualRect(m_model->index(int(row), 0));
        const QRect box = SelectedFilesCellView::layoutForWidth(cell.width())
                              .checkbox.translated(cell.topLeft())
                              .toRect();
        disabledCheckboxPressed(int(row),
                                QRect(m_table->viewport()->mapToGlobal(box.topLeft()), box.size()));
    }
}

void SelectedFilesVC::keyPressEvent(QKeyEvent* event) {
    // A key no button of the panel took (Return on a button, a letter) stays in the panel.
    panelKeyPressed(*event);
    event->accept();
}

bool SelectedFilesVC::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_table || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false; // the focus chain's, through focusNextPrevChild
    if (panelKeyPressed(*key))
        return true;
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
        toggleHighlightedCheckbox();
        return true;
    }
    // Every other key is this list's alone: the results lists under the panel would
    // otherwise act on it out of sight.
    keyPressed(keyEventFromQt(*key).keyCode);
    return true;
}
