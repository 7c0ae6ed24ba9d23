#pragma once

#include <cstdint>

// The clock the kernel stamps change times with, as seen from user space. A change time is
// taken from the coarse clock (one tick every few milliseconds), unless the item's times
// were looked at since its last change: then from the fine clock, which runs ahead of the
// coarse one between its ticks. So the coarse clock's now may be earlier than the change
// time of an item changed a moment before, and the fine clock's now later than the change
// time of an item changed a moment after. Plain C++ over the C library.
namespace FileClock {

// The time (nanoseconds since 1970) from which a change counts as made after this call:
// every item changed before the call has an earlier change time, every item changed after
// it this one or a later one. Waits until the coarse clock has passed the fine clock's now:
// at most one tick of the kernel's clock. Any thread.
std::int64_t changesCountFromNow();

} // namespace FileClock
