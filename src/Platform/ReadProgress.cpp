#include "Platform/ReadProgress.h"

namespace ReadProgress {

std::atomic<std::uint64_t>& ofThisThread() {
    thread_local std::atomic<std::uint64_t> progress{0};
    return progress;
}

} // namespace ReadProgress
