#pragma once

#include <QByteArray>

#include <memory>
#include <sys/types.h>

// A disk whose driver the test can stop or slow down: a FUSE file system, served by a thread
// of this process, that shows a backing folder as it is (files and folders only; files can be
// made and written, as a Trash's record is). While stalled,
// every request waits until the test lets it go, as a network share or a USB driver that
// stopped answering would make it wait. A request from the thread named as the watched one
// is never held (it is answered with EIO at once, so that a fault shows as a failure and not
// as a hung test) and is counted. A stall that lasts 15 s ends on its own (timedOut()). Needs
// libfuse3 and the right to mount (root in a private mount namespace); isMounted() says whether it
// came up. `options` are FUSE mount options ("allow_other"); a mount point "/dev/fd/N" serves a
// mount made already on the FUSE descriptor N (by root for another user, as fusermount does).
class StallingDisk final {
public:
    StallingDisk(const QByteArray& backing, const QByteArray& mountPoint,
                 const QByteArray& options = {});
    ~StallingDisk();
    StallingDisk(const StallingDisk&) = delete;
    StallingDisk& operator=(const StallingDisk&) = delete;

    bool isMounted() const;
    // What a stall holds: every request, or only the opening and reading of files (the
    // folders still list, as a disk whose reads hang while its directory cache answers).
    enum class Requests { All, FileContents };
    // Holds the requests from now on until release().
    void stall(Requests which = Requests::All);
    // The next request of the kind given whose name (a rename's new name) begins with
    // `namePrefix` is carried out, and then a stall holds every request from there on: its
    // own answer too (`hold` TheAnswer: the caller waits in the kernel with the change made,
    // as a process does when its disk stops answering at that moment), or only what comes
    // after it (WhatFollows: the change is answered, the next request waits).
    enum class Change { Rename, Unlink, Rmdir, Create };
    enum class Hold { TheAnswer, WhatFollows };
    void stallAfter(Change change, const QByteArray& namePrefix, Hold hold = Hold::TheAnswer);
    void release();
    // Every listing of a folder takes this long from now on (a slow network disk).
    void setListingDelay(int milliseconds);
    // Every request waits this long before it is carried out, from now on (a disk on a poor
    // link that answers everything, slowly).
    void setAnswerDelay(int milliseconds);
    // Folder listings asked of the disk so far.
    int listings() const;
    // Requests asked of the disk so far.
    int requests() const;
    // Requests waiting in the stall now.
    int held() const;
    // Counts requests of thread `tid` (a kernel thread id) from now on.
    void watch(pid_t tid);
    int watchedRequests() const;
    // A stall ended on its own, after 15 s: something waited on it that the test could not
    // let go of (a thread of the test blocked in the kernel behind a held request).
    bool timedOut() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};
