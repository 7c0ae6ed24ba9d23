#pragma once

#include "Removal/ScannedCopy.h"

#include <QByteArray>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Notes of the claims a removal run makes, kept where the application keeps its state, so
// that a claim whose process ended before it was settled is found again: the application
// ended (killed, logged out, crashed) during its own permanent removal, or while the
// privileged tool held a copy, leaves the copy under a private name in its folder, hidden
// from the user and from every later scan. recoverUnfinished() gives such a copy its name
// back, or says where it lies.
//
// One journal file per run that claims anything: "<process>-<random>.claims" in folder(),
// made under another name and renamed into place with an exclusive lock (flock) held for as
// long as the run lives, so a journal nobody holds belongs to a process that ended. A line
// per note, written whole with one write: "C" (a claim about to be made: its number, the
// item's kind, its folder's and its own device and inode, the private name or "-" when the
// privileged tool picks it, and the copy's path percent-encoded) and "S" (that claim
// settled). The file goes when the run ends with every claim settled.
//
// Plain QtCore; noteClaim() and settle() may be called from any thread.
class ClaimJournal final {
public:
    // $XDG_STATE_HOME (else ~/.local/state), then the application's own folder (organisation
    // and application name) and "claims".
    static QByteArray defaultFolder();

    explicit ClaimJournal(QByteArray folder = defaultFolder());
    // Removes the journal when every claim in it was settled.
    ~ClaimJournal();
    ClaimJournal(const ClaimJournal&) = delete;
    ClaimJournal& operator=(const ClaimJournal&) = delete;

    // Notes that `copy` (the item at `copy.path`, with the device and inode the scan
    // recorded) is about to be claimed as `claimedName` in its folder; empty: by the
    // privileged tool, under a name it picks. Answers the note's number, or 0 with `error`
    // (an errno value) when the note could not be written; nothing must be claimed then.
    std::uint64_t noteClaim(const ScannedCopy& copy, const std::string& claimedName, int* error);
    // The claim `note` is settled: nothing of it is left hidden (removed, put back, or
    // reported where it lies).
    void settle(std::uint64_t note);

    // What was found of an unfinished claim of a process that ended.
    struct Recovered {
        QByteArray path;   // the copy's own path
        QByteArray leftAt; // where it lies when it could not be given its name back; empty
                           // when it is back under it
    };
    // Looks at every journal in `folder` that no living process holds: each claim noted
    // there and never settled is looked for in its folder (under the private name noted, or
    // by the item's identity among the private names there) and given its name back, never
    // replacing anything; where its name was taken, or this process may not rename it, it is
    // said where it lies. A claim found nowhere left nothing hidden. Journals whose claims
    // are all done go; a claim whose folder cannot be reached now (its disk away) is kept for
    // a later look. Any thread; touches the disks the claims were made on.
    static std::vector<Recovered> recoverUnfinished(const QByteArray& folder = defaultFolder());

private:
    bool open(int* error);

    QByteArray m_folder;
    std::mutex m_mutex;
    int m_fd = -1;
    QByteArray m_file;
    std::uint64_t m_nextNote = 1;
    std::uint64_t m_unsettled = 0;
};
