/*
 * Gathers cache lines per Trash folder, keyed by the folder's device and inode, and writes them
 * into its directorysizes file. add() appends a line under the state mutex and writes at once when
 * the rest after the last write is over. Otherwise it schedules a single writeWhenDue task on the
 * serial queue, which sleeps until the rest ends and then writes everything gathered meanwhile.
 * Each write merges the existing file with the new lines and replaces it by rename, all with the
 * state lock held. sizeOnDisk is separate: a recursive walk that adds up allocated blocks.
 */
#include "Platform/TrashDirectorySizes.h"

#include "Platform/DirectoryEntries.h"
#include "Platform/Dispatch.h"
#include "Platform/TrashFolder.h"

#include <QSet>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kFileName[] = "directorysizes";
// A cache larger than this is not read back: it is no longer of use, and rewriting it for
// every folder would cost more than a file manager's walk.
constexpr qsizetype kLargestKept = 32 * 1024 * 1024;
// Writes take at most about a fifth of the time: after a write that took T, the next one
// waits until 4 T have passed.
constexpr int kRestFactor = 4;

// One cache entry: the name in files/ unencoded, its size in bytes and its record time in seconds.
struct Line {
    QByteArray name;
    std::uint64_t size = 0;
    std::int64_t time = 0;
};

// The lines waiting for one Trash, by its device and inode. The descriptor is held only
// while lines wait, so a volume is never kept busy past the write.
struct Waiting {
    int trashFd = -1;
    std::vector<Line> lines;
    // Default is the clock's epoch, so the first add for a Trash always writes at once.
    Clock::time_point nextWrite{};
    // True while a writeWhenDue task for this key is queued; at most one is queued per key at a
    // time.
    bool scheduled = false;
};

using Key = std::pair<dev_t, ino_t>;

std::mutex& stateMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<Key, Waiting>& waitingByTrash() {
    static std::map<Key, Waiting> waiting;
    return waiting;
}

Dispatch::SerialQueue& writeQueue() {
    static Dispatch::SerialQueue queue(QStringLiteral("com.velquor.trash.directorysizes"));
    return queue;
}

// Answers empty when the file cannot be opened or grows past kLargestKept; merged then keeps only
// the new lines.
QByteArray readWhole(int dirFd, const char* name, bool* tooLarge) {
    *tooLarge = false;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray contents;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        contents.append(buffer, n);
        // Checked after each append, so up to one buffer (64 KiB) beyond the limit is read before
        // everything is dropped.
        if (contents.size() > kLargestKept) {
            *tooLarge = true;
            contents.clear();
            break;
        }
    }
    ::close(fd);
    return contents;
}

// Only ASCII digits count: no sign, and an empty field is no number.
bool isNumber(const QByteArray& field) {
    if (field.isEmpty())
        return false;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The file as it should be: the lines read that still name a folder in files/ and are not
// replaced, then the new ones.
QByteArray merged(const QByteArray& old, int filesFd, const std::vector<Line>& lines) {
    QSet<QByteArray> replaced;
    for (const Line& line : lines)
        replaced.insert(line.name);
    QByteArray out;
    // The empty piece after the final newline has one field and is skipped like any malformed
    // line.
    for (const QByteArray& text : old.split('\n')) {
        const QList<QByteArray> fields = text.split(' ');
        if (fields.size() != 3 || !isNumber(fields[0]) || !isNumber(fields[1]))
            continue;
        const QByteArray name = QByteArray::fromPercentEncoding(fields[2]);
        struct stat st {};
        // Dot entries and names with a slash are dropped, so fstatat only ever looks directly
        // inside files/.
        if (name.isEmpty() || name == "." || name == ".." || name.contains('/') ||
            replaced.contains(name) ||
            ::fstatat(filesFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        out += text + '\n';
    }
    for (const Line& line : lines) {
        // For example size 8192, time 12 and name "a b" give the line "8192 12 a%20b".
        out += QByteArray::number(qulonglong(line.size)) + ' ' +
               QByteArray::number(qlonglong(line.time)) + ' ' + line.name.toPercentEncoding() +
               '\n';
    }
    return out;
}

// Writes the Trash's file whole under a temporary name and renames it into place.
void writeLines(int trashFd, const std::vector<Line>& lines) {
    const int filesFd = ::openat(trashFd, "files", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (filesFd < 0)
        return;
    bool tooLarge = false;
    const QByteArray contents = merged(readWhole(trashFd, kFileName, &tooLarge), filesFd, lines);
    ::close(filesFd);
    // Only a name clash (EEXIST) brings another random suffix, up to 8 tries; any other error
    // gives up without writing.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QByteArray temporary =
            QByteArray(kFileName) + "." + TrashFolder::uniqueSuffix() + ".tmp";
        const int fd = ::openat(trashFd, temporary.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        qsizetype written = 0;
        while (written < contents.size()) {
            const ssize_t n =
                ::write(fd, contents.constData() + written, std::size_t(contents.size() - written));
            if (n <= 0)
                break;
            written += n;
        }
        const bool closed = ::close(fd) == 0;
        // On any short write, failed close or failed rename the temporary goes and the old file
        // stays as it was.
        if (written != contents.size() || !closed ||
            ::renameat(trashFd, temporary.constData(), trashFd, kFileName) != 0)
            ::unlinkat(trashFd, temporary.constData(), 0);
        return;
    }
}

// Writes what waits for `waiting` now (the state lock held).
void writeWaiting(Waiting& waiting) {
    if (waiting.lines.empty() || waiting.trashFd < 0)
        return;
    const std::vector<Line> lines = std::exchange(waiting.lines, {});
    const Clock::time_point start = Clock::now();
    writeLines(waiting.trashFd, lines);
    const Clock::time_point end = Clock::now();
    // For example a write that took 5 ms sets the next one due 20 ms after it ended.
    waiting.nextWrite = end + kRestFactor * (end - start);
    ::close(waiting.trashFd);
    waiting.trashFd = -1;
}

void writeWhenDue(Key key) {
    Clock::time_point due;
    {
        std::lock_guard lock(stateMutex());
        // operator[] creates an empty entry when the key is missing, whose epoch time makes the
        // sleep end at once.
        due = waitingByTrash()[key].nextWrite;
    }
    // The lock is not held while sleeping, so add() can keep appending lines.
    std::this_thread::sleep_until(due);
    std::lock_guard lock(stateMutex());
    Waiting& waiting = waitingByTrash()[key];
    // Cleared before the write, so a line added after this lock is released schedules a new task.
    waiting.scheduled = false;
    writeWaiting(waiting);
}

void addSize(int dirFd, const char* name, std::set<std::pair<dev_t, ino_t>>* seen,
             std::uint64_t* total) {
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    // A file of several names is counted only at its first name seen; folders are never skipped
    // this way.
    if (!S_ISDIR(st.st_mode) && st.st_nlink > 1 && !seen->insert({st.st_dev, st.st_ino}).second)
        return;
    *total += std::uint64_t(st.st_blocks) * 512;
    if (!S_ISDIR(st.st_mode))
        return;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DirectoryEntries::forEach(fd, [&](int folderFd, const char* entry) {
        addSize(folderFd, entry, seen, total);
        return true;
    });
}

} // namespace

namespace TrashDirectorySizes {

void add(int trashFd, const QByteArray& name, std::uint64_t size, std::int64_t recordTime) {
    struct stat st {};
    if (::fstat(trashFd, &st) != 0)
        return;
    // Keyed by the folder itself, so different descriptors of one Trash share one entry.
    const Key key{st.st_dev, st.st_ino};
    std::lock_guard lock(stateMutex());
    Waiting& waiting = waitingByTrash()[key];
    if (waiting.trashFd < 0)
        waiting.trashFd = ::fcntl(trashFd, F_DUPFD_CLOEXEC, 0);
    if (waiting.trashFd < 0)
        return;
    waiting.lines.push_back({name, size, recordTime});
    if (waiting.scheduled)
        return;
    // When the rest is over the write happens now, within this call and with the lock held.
    if (Clock::now() >= waiting.nextWrite) {
        writeWaiting(waiting);
        return;
    }
    waiting.scheduled = true;
    writeQueue().async([key] { writeWhenDue(key); });
}

void flush() {
    std::lock_guard lock(stateMutex());
    // A task still queued runs later but finds no lines and writes nothing.
    for (auto& [key, waiting] : waitingByTrash())
        writeWaiting(waiting);
}

std::uint64_t sizeOnDisk(int dirFd, const char* name) {
    std::set<std::pair<dev_t, ino_t>> seen;
    std::uint64_t total = 0;
    addSize(dirFd, name, &seen, &total);
    return total;
}

} // namespace TrashDirectorySizes
