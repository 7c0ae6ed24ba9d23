#pragma once

#include <QPointer>

#include <functional>

class QWidget;

// At start-up: what removals of an earlier session left under private names, because the
// application ended in the middle of one (killed, logged out, crashed), is given its name
// back (ClaimJournal::recoverUnfinished), and the user is told in an alert on `window` what
// was put back and where anything still lies. The disks are looked at off the main thread;
// nothing is shown when nothing was found, or when the window is gone by then. `done`, when
// given, runs on the main thread once the look has ended (tests).
namespace InterruptedRemovals {

void lookAtStart(QWidget* window, std::function<void()> done = {});

} // namespace InterruptedRemovals
