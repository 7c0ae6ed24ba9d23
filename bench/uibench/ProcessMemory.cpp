/*
 * Reads the process's memory from /proc/self and from glibc's mallinfo2. printResident joins the
 * status fields with the two heap figures, and resetPeak writes to clear_refs so that a later
 * VmHWM read covers only what follows. ResidentSampler's thread reads statm every 5 ms until
 * stop() sets its flag and joins the thread. Its highest figures are plain fields written by that
 * thread, so they are read only after stop().
 */
#include "ProcessMemory.h"

#include <QFile>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace UiBench {

double statusMiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').front().toDouble() /
                   1024.0;
    return -1;
}

bool resetPeak() {
    QFile marks(QStringLiteral("/proc/self/clear_refs"));
    return marks.open(QIODevice::WriteOnly) && marks.write("5") == 1;
}

double heapInUseMiB() {
    const struct mallinfo2 heap = ::mallinfo2();
    return double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
}

double heapHeldMiB() {
    const struct mallinfo2 heap = ::mallinfo2();
    return double(heap.arena + heap.hblkhd) / (1024.0 * 1024.0);
}

void printResident(const char* name) {
    std::printf("%s: resident %.1f MiB (anon %.1f, file %.1f), heap %.1f MiB, held %.1f MiB\n",
                name, statusMiB("VmRSS:"), statusMiB("RssAnon:"), statusMiB("RssFile:"),
                heapInUseMiB(), heapHeldMiB());
    std::fflush(stdout);
}

namespace {

// The resident size in KiB from /proc/self/statm, read with plain calls (no allocation).
long residentKiB(int fd) {
    char text[128];
    // pread at offset 0 reads the file from its start again on the same descriptor each call. One
    // byte is left for the terminator.
    const ssize_t size = ::pread(fd, text, sizeof text - 1, 0);
    if (size <= 0)
        return 0;
    text[size] = '\0';
    long pages = 0, resident = 0;
    if (std::sscanf(text, "%ld %ld", &pages, &resident) != 2)
        return 0;
    // The second statm field counts resident pages: 5000 pages of 4096 bytes give 5000 * 4 = 20000
    // KiB.
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

ResidentSampler::ResidentSampler() {
    m_thread = std::thread([this] {
        const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
        const auto start = std::chrono::steady_clock::now();
        // If the open fails, the loop never runs and the highest figure stays 0.
        while (fd >= 0 && !m_stop.load()) {
            const long kib = residentKiB(fd);
            if (kib > m_highestKiB) {
                m_highestKiB = kib;
                m_highestAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start)
                                    .count();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (fd >= 0)
            ::close(fd);
    });
}

ResidentSampler::~ResidentSampler() {
    stop();
}

void ResidentSampler::stop() {
    // A second call, such as the destructor's call after an explicit stop(), finds the thread no
    // longer joinable and returns.
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace UiBench
