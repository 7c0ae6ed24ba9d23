/*
 * Collapses change notifications into one handler call, optionally paced by what the last call
 * cost. request ORs in the content flag. If no call is pending, it queues run for the next turn,
 * or on a timer when paced after a slow run. run clears the pending state before calling the
 * handler.
 */
#include "Browser/Common/QueuedRefresh.h"

#include "Categories/AppNotification.h"
#include "Platform/NotificationCenter.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace {

// A steady clock, so changes to the wall clock never stretch or shorten the pacing.
qint64 monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void QueuedRefresh::observeResultChanges(std::function<bool()> detached,
                                         std::function<void()> heard) {
    auto& center = NotificationCenter::defaultCenter();
    const auto answer = [this, detached = std::move(detached),
                         heard = std::move(heard)](bool dataChanged) {
        // heard runs even while detached; only the request is skipped.
        if (heard)
            heard();
        if (!detached || !detached())
            request(dataChanged);
    };
    center.addObserver(m_owner, AppNotification::DuplicateItemSelectionChangedNotificationName(),
                       [answer](const Notification&) { answer(false); });
    center.addObserver(m_owner, AppNotification::DuplicatesContainerDataChangedNotificationName(),
                       [answer](const Notification&) { answer(true); });
}

void QueuedRefresh::request(bool dataChanged) {
    m_dataChanged = m_dataChanged || dataChanged;
    if (m_pending)
        return;
    m_pending = true;
    if (m_paced && m_lastTook >= kPacedFromMs) {
        // Example: the last run took 10 ms and ended at 1000, so the next waits until 1040; a
        // request at 1010 waits 30 ms. Once that time has passed, the call is queued as usual.
        const qint64 wait = m_lastEnd + kPaceFactor * m_lastTook - monotonicMs();
        if (wait > 0) {
            // The refresh runs in the timer's own turn: a long command's next slice, queued
            // before it, then sees the time taken and waits a turn (GroupSlices).
            QTimer::singleShot(std::chrono::milliseconds(wait), Qt::PreciseTimer, m_owner,
                               [this] { run(); });
            return;
        }
    }
    QMetaObject::invokeMethod(
        m_owner, [this] { run(); }, Qt::QueuedConnection);
}

void QueuedRefresh::run() {
    // Flags are cleared before the handler, so a request made from inside it queues the next call
    // instead of being lost.
    const bool changed = m_dataChanged;
    m_pending = false;
    m_dataChanged = false;
    const qint64 start = monotonicMs();
    m_handler(changed);
    m_lastEnd = monotonicMs();
    m_lastTook = m_lastEnd - start;
}
