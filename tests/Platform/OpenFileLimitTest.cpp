// The soft limit of open descriptors, raised at start-up so that the scan can keep its
// folders open. Each case runs in a child process, whose limits it may lower for good.
#include "Platform/OpenFileLimit.h"
#include "Walker/FolderDescriptors.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <string>

namespace {

rlimit currentLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return limit;
}

// Runs |check| in a child with the limits |soft| and |hard|; answers its exit status (0 when
// every expectation held, 99 when the limits could not be set).
int inChild(rlim_t soft, rlim_t hard, bool (*check)(rlim_t soft, rlim_t hard)) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit limit{soft, hard};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::_exit(99);
        ::_exit(check(soft, hard) ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(OpenFileLimitTest, TheSoftLimitRisesToWhatTheScanWantsButNeverPastTheHardOne) {
    const rlim_t hard =
        currentLimit().rlim_max == RLIM_INFINITY ? rlim_t(1) << 20 : currentLimit().rlim_max;
    const rlim_t soft = std::min<rlim_t>(1024, hard);
    // As a desktop session starts a program: the compare stage would keep a quarter of 1024.
    EXPECT_EQ(inChild(soft, hard,
                      [](rlim_t, rlim_t hard) {
                          const auto wanted = std::min<rlim_t>(kOpenFilesWanted, hard);
                          const bool roomBefore = FolderDescriptors::defaultCapacity() ==
                                                  std::min<std::size_t>(4096, 1024 / 4);
                          return raiseOpenFileLimit() == wanted &&
                                 currentLimit().rlim_cur == wanted && roomBefore &&
                                 FolderDescriptors::defaultCapacity() ==
                                     std::min<std::size_t>(4096, wanted / 4);
                      }),
              0);
    // A hard limit below what is wanted is the most it gets.
    if (hard >= 2048) {
        EXPECT_EQ(inChild(1024, 2048,
                          [](rlim_t, rlim_t) {
                              return raiseOpenFileLimit() == 2048 &&
                                     currentLimit().rlim_cur == 2048 &&
                                     currentLimit().rlim_max == 2048;
                          }),
                  0);
    }
    // A limit already above what is wanted stays as it is.
    EXPECT_EQ(inChild(soft, hard,
                      [](rlim_t soft, rlim_t) {
                          return raiseOpenFileLimit(soft / 2) == soft &&
                                 currentLimit().rlim_cur == soft;
                      }),
              0);
}

// The places of the descriptor table, as the kernel reports them.
long descriptorTableSize() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("FDSize:", 0) == 0)
            return std::stol(line.substr(7));
    }
    return -1;
}

long openDescriptors() {
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return -1;
    long count = 0;
    while (::readdir(folder))
        ++count;
    ::closedir(folder);
    return count;
}

// Grown once at start-up, the table never grows while the scan's threads open files (each
// growth then waits milliseconds for every processor); no descriptor is left behind, and a
// low limit bounds the table.
TEST(OpenFileLimitTest, TheDescriptorTableIsGrownOnceWithNothingLeftOpen) {
    EXPECT_EQ(inChild(64, 64,
                      [](rlim_t, rlim_t) {
                          const long before = openDescriptors();
                          const long size = descriptorTableSize();
                          sizeDescriptorTable(64);
                          return size >= 0 && descriptorTableSize() == size &&
                                 openDescriptors() == before;
                      }),
              0);
    const rlim_t hard = currentLimit().rlim_max;
    if (hard != RLIM_INFINITY && hard < kDescriptorTableSize)
        GTEST_SKIP() << "the hard limit of open descriptors is below " << kDescriptorTableSize;
    const int grown = inChild(1024, hard, [](rlim_t, rlim_t) {
        if (descriptorTableSize() >= long(kDescriptorTableSize))
            ::_exit(98); // grown already by what this process did before
        const long before = openDescriptors();
        raiseOpenFileLimit();
        return descriptorTableSize() >= long(kDescriptorTableSize) && openDescriptors() == before;
    });
    if (grown == 98)
        GTEST_SKIP() << "the test process's table was large already";
    EXPECT_EQ(grown, 0);
}

} // namespace
