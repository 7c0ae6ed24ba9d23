#pragma once

#include <QtGlobal>

#include <functional>

class QAbstractItemModel;
class QAbstractItemView;
class QObject;
class QWidget;
class TableViewWithArrowHandling;

// What the two tables of copies (the copies table of a group and the two-folder table of
// similar folders) set up and tear down alike. Main thread only.
namespace CopiesTable {

// A table over |model| that shows one row at a time as chosen, has no column header and is
// never edited in place; each table adds its own looks.
TableViewWithArrowHandling* create(QWidget* parent, QAbstractItemModel* model);

// Before the table's owner goes: the table goes with it, detached first, so that no late
// paint asks the delegate or the model for rows.
void detach(QAbstractItemView* table);

} // namespace CopiesTable

// A table's reload asked for several times in one turn of the event loop runs once, on the
// next turn, unless the table reloaded by itself meanwhile (it calls reloaded() first thing
// in every reload). Nothing runs once |owner| is gone.
class ScheduledReload final {
    Q_DISABLE_COPY_MOVE(ScheduledReload)

public:
    ScheduledReload(QObject* owner, std::function<void()> reload)
        : m_owner(owner), m_reload(std::move(reload)) {}

    void schedule();
    void reloaded() { m_scheduled = false; }
    bool scheduled() const { return m_scheduled; }

private:
    QObject* m_owner;
    std::function<void()> m_reload;
    bool m_scheduled = false;
};
