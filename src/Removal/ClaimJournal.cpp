/*
 * Keeps one journal file per run of the claims it makes, and restores what ended runs left
 * claimed. noteClaim() appends a "C" line before each claim and settle() appends an "S" line after
 * it, both under m_mutex on the descriptor that open() creates on the first note. open() makes the
 * file under a dot name, takes an exclusive flock, then renames it into place. The destructor
 * unlinks the file only when every note was settled. recoverUnfinished() reads each journal nobody
 * holds a lock on, runs recover() on each unsettled note, and rewrites the journal with only the
 * unreachable notes, or unlinks it when none remain.
 */
#include "Removal/ClaimJournal.h"

#include "Platform/DirectoryEntries.h"
#include "Platform/PathAtNoFollow.h"
#include "Removal/ClaimedRemoval.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kSuffix[] = ".claims";
// A journal larger than this is no journal of ours: it is left alone.
constexpr qint64 kMaxJournalBytes = qint64(64) << 20;

// Loops because one write may take only part of the buffer, and retries on EINTR. A write of zero
// bytes counts as a failure, so the loop cannot spin forever.
bool writeWhole(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// One claim noted and never settled.
struct Note {
    QByteArray line; // as written, to be kept
    bool isFolder = false;
    std::uint64_t parentDevice = 0;
    std::uint64_t parentInode = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string claimedName;
    QByteArray path;
};

// The claims a journal notes that it does not settle, in the order noted. Lines that do not
// read as notes are passed over.
std::vector<Note> unsettledNotes(const QByteArray& journal) {
    // Kept parallel to `notes`: numbers[i] is the note number of notes[i], so an "S" line drops
    // both at the same index. With "C 3 …" then "S 3", nothing is answered. With a number noted
    // twice, an "S" drops only the first.
    std::vector<Note> notes;
    std::vector<QByteArray> numbers;
    for (const QByteArray& line : journal.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2 && fields[0] == "S") {
            for (std::size_t i = 0; i < numbers.size(); ++i) {
                if (numbers[i] == fields[1]) {
                    numbers.erase(numbers.begin() + std::ptrdiff_t(i));
                    notes.erase(notes.begin() + std::ptrdiff_t(i));
                    break;
                }
            }
            continue;
        }
        // A claim line has nine fields: C, number, f or d, the parent's device and inode, the
        // item's device and inode, the private name or "-", and the encoded path. For example: "C
        // 4 f 2049 12 2049 77 - /home/a/x".
        if (fields.size() != 9 || fields[0] != "C" || (fields[2] != "f" && fields[2] != "d"))
            continue;
        Note note;
        bool ok[4] = {};
        note.line = line;
        note.isFolder = fields[2] == "d";
        note.parentDevice = fields[3].toULongLong(&ok[0]);
        note.parentInode = fields[4].toULongLong(&ok[1]);
        note.device = fields[5].toULongLong(&ok[2]);
        note.inode = fields[6].toULongLong(&ok[3]);
        if (fields[7] != "-")
            note.claimedName = fields[7].toStdString();
        note.path = QByteArray::fromPercentEncoding(fields[8]);
        // Such a line is dropped before its number is recorded, so a later "S" for that number
        // matches nothing.
        if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || note.inode == 0 || !note.path.startsWith('/'))
            continue;
        numbers.push_back(fields[1]);
        notes.push_back(std::move(note));
    }
    return notes;
}

enum class Found { Nothing, Recovered, Unreachable };

// Finds what a claim left in its folder and gives it its name back, or says where it lies.
Found recover(const Note& note, ClaimJournal::Recovered* recovered) {
    const PathAtNoFollow at(note.path);
    struct stat st {};
    // Its folder gone or another one (a disk away): looked for again later.
    if (!at.isValid() || ::fstat(at.dirFd(), &st) != 0 ||
        std::uint64_t(st.st_dev) != note.parentDevice ||
        std::uint64_t(st.st_ino) != note.parentInode)
        return Found::Unreachable;
    int error = 0;
    const std::string claimed = ClaimedRemoval::findClaim(at.dirFd(), note.claimedName, note.device,
                                                          note.inode, note.isFolder, &error);
    if (claimed.empty())
        return error ? Found::Unreachable : Found::Nothing;
    recovered->path = note.path;
    // When the name is taken or the rename fails, the caller learns where the item lies. For
    // parent "/home/a" and claimed name "X" that is "/home/a/X"; for parent "/" it is "/X", not
    // "//X".
    if (ClaimedRemoval::putBack(at.dirFd(), claimed, at.name()) != 0) {
        const QByteArray& parent = at.parentPath();
        recovered->leftAt =
            (parent == "/" ? QByteArray() : parent) + '/' + QByteArray::fromStdString(claimed);
    }
    return Found::Recovered;
}

} // namespace

QByteArray ClaimJournal::defaultFolder() {
    QByteArray base = qgetenv("XDG_STATE_HOME");
    // Taken only when set to an absolute path; an unset or relative value falls back to the home
    // folder.
    if (!base.startsWith('/'))
        base = QFile::encodeName(QDir::homePath()) + "/.local/state";
    QString organisation = QCoreApplication::organizationName();
    QString application = QCoreApplication::applicationName();
    // These fallbacks are used only when the application set no organisation or application name.
    if (organisation.isEmpty())
        organisation = QStringLiteral("Velquor");
    if (application.isEmpty())
        application = QStringLiteral("Sorvanta");
    return base + '/' + QFile::encodeName(organisation) + '/' + QFile::encodeName(application) +
           "/claims";
}

ClaimJournal::ClaimJournal(QByteArray folder) : m_folder(std::move(folder)) {}

ClaimJournal::~ClaimJournal() {
    if (m_fd < 0)
        return;
    // When a note is still unsettled, the file stays behind for recoverUnfinished() to find.
    if (m_unsettled == 0)
        ::unlink(m_file.constData());
    // Closing lets the lock go: a journal left behind is then another start's to look at.
    ::close(m_fd);
}

bool ClaimJournal::open(int* error) {
    if (m_fd >= 0)
        return true;
    if (!QDir().mkpath(QFile::decodeName(m_folder))) {
        *error = errno ? errno : EACCES;
        return false;
    }
    // Made of the process id and 64 random bits in hex. O_EXCL makes a name collision fail with
    // EEXIST instead of sharing a file.
    const QByteArray name = QByteArray::number(::getpid()) + '-' +
                            QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    // Locked before it takes its name: a journal under its name with nobody holding it is
    // always one whose process ended.
    const QByteArray making = m_folder + "/." + name;
    const int fd =
        ::open(making.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    m_file = m_folder + '/' + name + kSuffix;
    // On a failed lock or rename, the dot-named file is removed. recoverUnfinished() never reads
    // dot names anyway.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(making.constData(), m_file.constData()) != 0) {
        *error = errno;
        ::unlink(making.constData());
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

std::uint64_t ClaimJournal::noteClaim(const ScannedCopy& copy, const std::string& claimedName,
                                      int* error) {
    std::lock_guard lock(m_mutex);
    if (!open(error))
        return 0;
    // Numbering starts at 1, because 0 is the failure answer and settle() ignores it.
    const std::uint64_t note = m_nextNote++;
    // Percent-encoding every byte except '/' keeps spaces and newlines in a path from splitting
    // fields or lines.
    const QByteArray line =
        "C " + QByteArray::number(note) + (copy.isFolder ? " d " : " f ") +
        QByteArray::number(copy.parentDevice) + ' ' + QByteArray::number(copy.parentInode) + ' ' +
        QByteArray::number(copy.device) + ' ' + QByteArray::number(copy.inode) + ' ' +
        (claimedName.empty() ? QByteArray("-") : QByteArray::fromStdString(claimedName)) + ' ' +
        QByteArray::fromStdString(copy.path).toPercentEncoding("/") + '\n';
    if (!writeWhole(m_fd, line)) {
        *error = errno ? errno : EIO;
        return 0;
    }
    ++m_unsettled;
    return note;
}

void ClaimJournal::settle(std::uint64_t note) {
    std::lock_guard lock(m_mutex);
    if (m_fd < 0 || note == 0)
        return;
    // A settlement that cannot be written leaves the note to a later look, which finds
    // nothing hidden and lets it go.
    if (writeWhole(m_fd, "S " + QByteArray::number(note) + '\n') && m_unsettled > 0)
        --m_unsettled;
}

std::vector<ClaimJournal::Recovered> ClaimJournal::recoverUnfinished(const QByteArray& folder) {
    std::vector<Recovered> found;
    // A folder that cannot be opened, for instance because it does not exist yet, yields nothing.
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return found;
    std::vector<QByteArray> journals;
    DirectoryEntries::forEach(folderFd, [&](int, const char* name) {
        const QByteArray entry(name);
        // Dot names are journals still being made by open(), or rewrites under way.
        if (!entry.startsWith('.') && entry.endsWith(kSuffix))
            journals.push_back(entry);
        return true;
    });
    for (const QByteArray& name : journals) {
        const QByteArray file = folder + '/' + name;
        const int fd = ::open(file.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Held: its run is still under way, in this process or another.
        struct stat st {};
        // The lock taken here lasts until the close below, so two recoveries never rewrite the
        // same journal at once. A journal over the size limit is skipped.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_size > kMaxJournalBytes) {
            ::close(fd);
            continue;
        }
        QByteArray journal(qsizetype(st.st_size), Qt::Uninitialized);
        // On a short read, no note is looked at, and the file is neither unlinked nor rewritten.
        const bool read = ::pread(fd, journal.data(), size_t(journal.size()), 0) == journal.size();
        QByteArray kept;
        for (const Note& note : read ? unsettledNotes(journal) : std::vector<Note>()) {
            Recovered recovered;
            switch (recover(note, &recovered)) {
            case Found::Recovered:
                found.push_back(std::move(recovered));
                break;
            case Found::Unreachable:
                kept += note.line + '\n';
                break;
            case Found::Nothing:
                break;
            }
        }
        // Reached only when every note was recovered, or found nowhere.
        if (read && kept.isEmpty()) {
            ::unlink(file.constData());
        } else if (read) {
            // Only the claims still to be looked for stay, under the journal's name.
            const QByteArray making = folder + "/." + name;
            // The kept notes are written to a dot name first and renamed over the journal only
            // when written whole. A failed write leaves the old journal as it was.
            const int out = ::open(making.constData(),
                                   O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
            const bool written = out >= 0 && writeWhole(out, kept);
            if (out >= 0)
                ::close(out);
            if (written)
                ::rename(making.constData(), file.constData());
        }
        ::close(fd);
    }
    return found;
}
