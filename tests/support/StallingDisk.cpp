/*
 * Implements the stallable FUSE disk. Each operation callback finds the shared State through the
 * FUSE context and passes through admit(), which fails watched-thread requests, counts the rest,
 * delays them and may block them in the stall. It then forwards the call to the same path under
 * the backing folder and turns a failure into a negative errno. Changing operations then report to
 * changed(), which starts a stall when an armed stallAfter() matches. The constructor runs
 * fuse_loop_mt on its own thread, and the destructor releases any stall before it unmounts and
 * joins; without SORVANTA_TEST_FUSE3 every method is an inert stub.
 */
#include "StallingDisk.h"

#ifdef SORVANTA_TEST_FUSE3

// Selects the libfuse 3.1 API, whose callback signatures (getattr and readdir with fuse_file_info,
// rename with flags) the operations below use.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

struct StallingDisk::State {
    QByteArray backing;
    QByteArray mountPoint;
    fuse* session = nullptr;
    std::thread loop;
    bool mounted = false;

    // Guards stalled, stalledRequests, timedOut, held and the stallAfter fields; released is
    // waited on with it.
    mutable std::mutex mutex;
    std::condition_variable released;
    bool stalled = false;
    StallingDisk::Requests stalledRequests = StallingDisk::Requests::All;
    // Delays, counters and the watched thread are atomics, read and written without the mutex by
    // the loop's threads and by the test.
    std::atomic<int> listingDelayMs{0};
    std::atomic<int> answerDelayMs{0};
    std::atomic<int> listings{0};
    std::atomic<int> requests{0};
    bool timedOut = false;
    int held = 0;
    std::atomic<pid_t> watched{0};
    std::atomic<int> watchedRequests{0};
    bool stallAfterArmed = false;
    StallingDisk::Change stallAfterChange = StallingDisk::Change::Rename;
    StallingDisk::Hold stallAfterHold = StallingDisk::Hold::TheAnswer;
    QByteArray stallAfterPrefix;

    // Request paths arrive absolute from the mount root, so appending gives the backing path:
    // backing "/tmp/b" and "/a" give "/tmp/b/a".
    QByteArray real(const char* path) const { return backing + path; }

    // False when the request must fail at once: it came from the watched thread.
    // `contents`: the request opens or reads a file.
    bool admit(bool contents = false) {
        const pid_t caller = fuse_get_context()->pid;
        // The watched check comes first, so a watched request is neither counted in requests nor
        // delayed nor held.
        if (watched != 0 && caller == watched) {
            ++watchedRequests;
            return false;
        }
        ++requests;
        if (const int delay = answerDelayMs.load(); delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        std::unique_lock lock(mutex);
        // Under Requests::FileContents only contents requests are held, so a getattr or listing
        // still passes while reads hang.
        if (stalled && (contents || stalledRequests == StallingDisk::Requests::All))
            hold(lock);
        return true;
    }

    // After a change is carried out: holds its answer when it is the one awaited.
    void changed(StallingDisk::Change change, const char* path) {
        std::unique_lock lock(mutex);
        // Only the last path component is compared with the prefix: "/d/tmpX" with prefix "tmp"
        // matches.
        const char* slash = std::strrchr(path, '/');
        const QByteArray name(slash ? slash + 1 : path);
        if (!stallAfterArmed || change != stallAfterChange || !name.startsWith(stallAfterPrefix))
            return;
        // Disarmed before anything else, so each stallAfter() call fires at most once.
        stallAfterArmed = false;
        stalled = true;
        // The stall that follows holds every kind of request, whatever an earlier stall() asked
        // for.
        stalledRequests = StallingDisk::Requests::All;
        // With WhatFollows this returns at once: the change is answered and the next admitted
        // request waits.
        if (stallAfterHold == StallingDisk::Hold::TheAnswer)
            hold(lock);
    }

    // Waits while the disk is stalled (`lock` held on `mutex`).
    void hold(std::unique_lock<std::mutex>& lock) {
        // Counts the waiters for held(), under the same mutex as the wait.
        ++held;
        // A thread that waits on this stall in the kernel (a folder's lock held by a request
        // in here) cannot be told to stop: the stall ends on its own after a while, so that
        // such a fault fails the test instead of hanging it.
        if (!released.wait_for(lock, std::chrono::seconds(15), [this] { return !stalled; })) {
            // Ends the stall for every waiter, not only this one, and records it for timedOut().
            stalled = false;
            timedOut = true;
            released.notify_all();
        }
        --held;
    }
};

namespace {

// Meaningful only inside a callback run by the FUSE loop, where private_data is the State given to
// fuse_new.
StallingDisk::State* state() {
    return static_cast<StallingDisk::State*>(fuse_get_context()->private_data);
}

// Turns a libc -1 into FUSE's negative errno; non-negative values, such as a byte count, pass
// through.
int result(int value) {
    return value < 0 ? -errno : value;
}

// The backing entry's mode, or 0 when lstat fails, which doOpen then treats as not a folder.
mode_t fileMode(const char* path) {
    struct stat st {};
    return ::lstat(state()->real(path).constData(), &st) == 0 ? st.st_mode : 0;
}

int doGetattr(const char* path, struct stat* st, fuse_file_info*) {
    if (!state()->admit())
        return -EIO;
    return result(::lstat(state()->real(path).constData(), st));
}

int doReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
              fuse_readdir_flags) {
    if (!state()->admit())
        return -EIO;
    // Counted only after admit, so a watched thread's listing is not counted.
    ++state()->listings;
    if (const int delay = state()->listingDelayMs.load(); delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    DIR* dir = ::opendir(state()->real(path).constData());
    if (!dir)
        return -errno;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        // Only inode and type come from the directory entry, and offset 0 hands libfuse every
        // entry in this one call.
        st.st_ino = entry->d_ino;
        st.st_mode = DTTOIF(entry->d_type);
        fill(buffer, entry->d_name, &st, 0, fuse_fill_dir_flags(0));
    }
    ::closedir(dir);
    return 0;
}

int doOpen(const char* path, fuse_file_info* info) {
    // Only opening a non-folder is a contents request, so a FileContents stall still lets folders
    // be opened for listing.
    if (!state()->admit(!S_ISDIR(fileMode(path))))
        return -EIO;
    const int fd = ::open(state()->real(path).constData(), info->flags);
    if (fd < 0)
        return -errno;
    // The backing descriptor becomes the file handle that read, write and release use.
    info->fh = std::uint64_t(fd);
    return 0;
}

int doRead(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info) {
    if (!state()->admit(true))
        return -EIO;
    return result(int(::pread(int(info->fh), buffer, size, offset)));
}

// Release bypasses admit, so closing is never held, delayed or counted.
int doRelease(const char*, fuse_file_info* info) {
    ::close(int(info->fh));
    return 0;
}

int doCreate(const char* path, mode_t mode, fuse_file_info* info) {
    if (!state()->admit())
        return -EIO;
    const int fd = ::open(state()->real(path).constData(), info->flags | O_CREAT, mode);
    if (fd < 0)
        return -errno;
    info->fh = std::uint64_t(fd);
    // Reported only after a successful open; a failed create never starts a stall.
    state()->changed(StallingDisk::Change::Create, path);
    return 0;
}

int doWrite(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* info) {
    if (!state()->admit(true))
        return -EIO;
    return result(int(::pwrite(int(info->fh), buffer, size, offset)));
}

int doUnlink(const char* path) {
    if (!state()->admit())
        return -EIO;
    const int answer = result(::unlink(state()->real(path).constData()));
    // Reported whatever the unlink answered, so a failed unlink of a matching name still starts
    // the stall.
    state()->changed(StallingDisk::Change::Unlink, path);
    return answer;
}

int doRmdir(const char* path) {
    if (!state()->admit())
        return -EIO;
    const int answer = result(::rmdir(state()->real(path).constData()));
    state()->changed(StallingDisk::Change::Rmdir, path);
    return answer;
}

// Making a folder is not a Change, so it never starts a stallAfter stall.
int doMkdir(const char* path, mode_t mode) {
    if (!state()->admit())
        return -EIO;
    return result(::mkdir(state()->real(path).constData(), mode));
}

int doRename(const char* from, const char* to, unsigned int flags) {
    if (!state()->admit())
        return -EIO;
    const int answer = result(::renameat2(AT_FDCWD, state()->real(from).constData(), AT_FDCWD,
                                          state()->real(to).constData(), flags));
    // Matched by the new name, not the old one.
    state()->changed(StallingDisk::Change::Rename, to);
    return answer;
}

int doStatfs(const char* path, struct statvfs* st) {
    if (!state()->admit())
        return -EIO;
    return result(::statvfs(state()->real(path).constData(), st));
}

void* doInit(fuse_conn_info*, fuse_config* config) {
    // Every look-up goes to the driver: nothing the kernel kept would let a call pass by.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    // Inode numbers from lstat and readdir reach callers as the backing folder has them.
    config->use_ino = 1;
    // Returning the State keeps it as private_data for every later callback.
    return fuse_get_context()->private_data;
}

} // namespace

StallingDisk::StallingDisk(const QByteArray& backing, const QByteArray& mountPoint,
                           const QByteArray& options)
    : m_state(std::make_unique<State>()) {
    m_state->backing = backing;
    m_state->mountPoint = mountPoint;
    // Built once and shared by every instance; the per-disk state travels as private_data instead.
    static const fuse_operations operations = [] {
        fuse_operations ops{};
        ops.getattr = doGetattr;
        ops.readdir = doReaddir;
        ops.open = doOpen;
        ops.read = doRead;
        ops.release = doRelease;
        ops.create = doCreate;
        ops.write = doWrite;
        ops.unlink = doUnlink;
        ops.rmdir = doRmdir;
        ops.mkdir = doMkdir;
        ops.rename = doRename;
        ops.statfs = doStatfs;
        ops.init = doInit;
        return ops;
    }();
    // fuse_new takes mutable argument strings, hence local arrays and a copy of the options.
    char name[] = "sorvanta-stalling-disk";
    char optionFlag[] = "-o";
    QByteArray optionText = options;
    char* argv[] = {name, optionFlag, optionText.data(), nullptr};
    // Without options only the program name is passed (count 1); otherwise "-o" and the option
    // text follow (count 3).
    fuse_args args = FUSE_ARGS_INIT(options.isEmpty() ? 1 : 3, argv);
    m_state->session = fuse_new(&args, &operations, sizeof operations, m_state.get());
    // Parsing the options left a copy of the arguments for the caller to free.
    fuse_opt_free_args(&args);
    // After a failed fuse_new or fuse_mount the disk stays unmounted, and the destructor only
    // destroys a session that exists.
    if (!m_state->session)
        return;
    if (fuse_mount(m_state->session, mountPoint.constData()) != 0)
        return;
    m_state->mounted = true;
    // A multithreaded loop, so one held request does not keep others from being served or from
    // waiting in the stall too.
    m_state->loop = std::thread([session = m_state->session] { fuse_loop_mt(session, 0); });
}

StallingDisk::~StallingDisk() {
    // Held callbacks are let go first, so the loop threads can return before it is stopped and
    // joined.
    release();
    if (m_state->mounted) {
        fuse_exit(m_state->session);
        // The loop wakes up for the unmount's request and ends.
        fuse_unmount(m_state->session);
        if (m_state->loop.joinable())
            m_state->loop.join();
    }
    if (m_state->session)
        fuse_destroy(m_state->session);
}

bool StallingDisk::isMounted() const {
    return m_state->mounted;
}

// Seen by requests at admit(); a request already past admit is not held.
void StallingDisk::stall(Requests which) {
    std::lock_guard lock(m_state->mutex);
    m_state->stalled = true;
    m_state->stalledRequests = which;
}

void StallingDisk::stallAfter(Change change, const QByteArray& namePrefix, Hold hold) {
    std::lock_guard lock(m_state->mutex);
    m_state->stallAfterArmed = true;
    m_state->stallAfterChange = change;
    m_state->stallAfterHold = hold;
    m_state->stallAfterPrefix = namePrefix;
}

void StallingDisk::setListingDelay(int milliseconds) {
    m_state->listingDelayMs = milliseconds;
}

void StallingDisk::setAnswerDelay(int milliseconds) {
    m_state->answerDelayMs = milliseconds;
}

int StallingDisk::listings() const {
    return m_state->listings;
}

int StallingDisk::requests() const {
    return m_state->requests;
}

void StallingDisk::release() {
    std::lock_guard lock(m_state->mutex);
    m_state->stalled = false;
    // Wakes every waiter in hold(); a later stall() or stallAfter() can stall the disk again.
    m_state->released.notify_all();
}

int StallingDisk::held() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->held;
}

// Zero stops watching, since admit() ignores a watched value of 0.
void StallingDisk::watch(pid_t tid) {
    m_state->watched = tid;
}

int StallingDisk::watchedRequests() const {
    return m_state->watchedRequests;
}

bool StallingDisk::timedOut() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->timedOut;
}

#else

// An empty State keeps the unique_ptr member complete; every stub below reports nothing mounted
// and zero counts.
struct StallingDisk::State {};

StallingDisk::StallingDisk(const QByteArray&, const QByteArray&, const QByteArray&) {}
StallingDisk::~StallingDisk() = default;
bool StallingDisk::isMounted() const {
    return false;
}
void StallingDisk::stall(Requests) {}
void StallingDisk::stallAfter(Change, const QByteArray&, Hold) {}
void StallingDisk::release() {}
void StallingDisk::setListingDelay(int) {}
void StallingDisk::setAnswerDelay(int) {}
int StallingDisk::listings() const {
    return 0;
}
int StallingDisk::requests() const {
    return 0;
}
int StallingDisk::held() const {
    return 0;
}
void StallingDisk::watch(pid_t) {}
int StallingDisk::watchedRequests() const {
    return 0;
}
bool StallingDisk::timedOut() const {
    return false;
}

#endif
