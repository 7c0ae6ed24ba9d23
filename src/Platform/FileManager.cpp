#include "Platform/FileManager.h"

#include "Platform/DirectoryEntries.h"
#include "Platform/HeldAside.h"
#include "Platform/PathAtNoFollow.h"
#include "Platform/RemoveTree.h"
#include "Platform/TrashDirectorySizes.h"
#include "Platform/TrashFolder.h"
#include "Platform/VolumeInfo.h"

#include <QFile>

// GLib uses "signals" as a member name; Qt defines it as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

FileKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return FileKind::File;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISLNK(mode))
        return FileKind::Link;
    return FileKind::Other;
}

struct ParentAndName {
    QByteArray parent;
    QByteArray name;
};

// Splits "/a/b/c" into "/a/b" and "c"; a trailing "/" is dropped first.
ParentAndName splitPath(QByteArray path) {
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {".", path};
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

// The Trash record's deletion date, local time as the freedesktop.org Trash asks.
QByteArray deletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return QByteArray(text);
}

// renameat that never replaces what is at the target; a file system that cannot promise it
// atomically gets a look first.
bool renameWithoutReplacing(int fromFd, const char* from, int toFd, const QByteArray& to) {
    if (::renameat2(fromFd, from, toFd, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat st {};
    if (::fstatat(toFd, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(fromFd, from, toFd, to.constData()) == 0;
}

// Why a path could not be opened, as an errno value: a folder on the way that became a
// link is ELOOP, whatever the walk itself reported.
int walkErrno(const PathAtNoFollow& at) {
    return at.isThroughLink() ? ELOOP : at.error();
}

// A volume in memory (tmpfs, ramfs) keeps nothing past a restart: a Trash there would lose
// what it holds, so such a volume offers none, as the desktop's own file managers treat it.
bool isMemoryVolume(int fd) {
    struct statfs info {};
    return ::fstatfs(fd, &info) == 0 && (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC);
}

// The folders of one Trash, opened and checked. The folders this move made are kept in
// mind: a move that then fails takes them away again (rmdir, so only while still empty),
// so no Trash is left behind on a volume for an item that never went there.
struct TrashFolders {
    int trashFd = -1; // the Trash folder itself
    int filesFd = -1;
    int infoFd = -1;
    QByteArray trashPath; // for what is said of it
    struct Made {
        int parentFd; // owned
        QByteArray name;
    };
    std::vector<Made> made; // in the order made

    ~TrashFolders() {
        closeFolders();
        for (const Made& folder : made)
            ::close(folder.parentFd);
    }
    void closeFolders() {
        for (int* fd : {&trashFd, &filesFd, &infoFd}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }
    // Made by this move: undone by undoMade() unless the move succeeds.
    void noteMade(int parentFd, const char* name) {
        const int fd = ::fcntl(parentFd, F_DUPFD_CLOEXEC, 0);
        if (fd >= 0)
            made.push_back({fd, QByteArray(name)});
    }
    void keepMade() {
        for (const Made& folder : made)
            ::close(folder.parentFd);
        made.clear();
    }
    void undoMade() {
        closeFolders();
        const int saved = errno;
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            ::unlinkat(it->parentFd, it->name.constData(), AT_REMOVEDIR);
            ::close(it->parentFd);
        }
        made.clear();
        errno = saved;
    }
};

// What keeps a Trash from taking an item, when something does.
struct TrashTrouble {
    enum Kind {
        None,
        // The folder is not the user's alone: another user's, or others may write in it (and
        // so may have made or may change what is in it). As far as the user goes, the
        // volume has no Trash.
        NotOwn,
        // The user's own Trash, but it cannot take the item: `folder` says which, `what`
        // what is wrong with it.
        Unusable,
        // The disk itself failed (errnoValue): full, read-only or gone.
        Disk,
    };
    Kind kind = None;
    QByteArray folder;
    QString what;
    int errnoValue = 0;

    bool isTrouble() const { return kind != None; }
    static TrashTrouble notOwn() { return {NotOwn, {}, {}, 0}; }
    static TrashTrouble unusable(const QByteArray& folder, const QString& what) {
        return {Unusable, folder, what, 0};
    }
};

int openFolderNoFollow(int dirFd, const char* name) {
    return ::openat(dirFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// mkdirat that tells whether it made the folder: 1 made, 0 already there, -1 failed (errno).
int makeFolder(int dirFd, const char* name, TrashFolders* folders) {
    if (::mkdirat(dirFd, name, 0700) == 0) {
        folders->noteMade(dirFd, name);
        return 1;
    }
    return errno == EEXIST ? 0 : -1;
}

// Failures of the disk itself, never a sign that the volume offers no Trash: the item's
// move fails with its own reason instead of the question about deleting it permanently.
bool isDiskFailure(int errnoValue) {
    switch (errnoValue) {
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case EIO:
    case ENOTCONN:
    case ENODEV:
    case ESTALE:
    case ENXIO:
        return true;
    default:
        return false;
    }
}

QString errnoText(int errnoValue) {
    return QString::fromLocal8Bit(std::strerror(errnoValue));
}

// What a failure to write in a Trash folder of the user's says of it.
TrashTrouble writeTrouble(const QByteArray& folder, int errnoValue) {
    if (isDiskFailure(errnoValue))
        return {TrashTrouble::Disk, {}, {}, errnoValue};
    if (errnoValue == EACCES || errnoValue == EPERM)
        return TrashTrouble::unusable(folder, QStringLiteral("is read-only"));
    return TrashTrouble::unusable(
        folder, QStringLiteral("cannot be written (%1)").arg(errnoText(errnoValue)));
}

// What a failure to open a Trash folder of the user's says of it.
TrashTrouble openTrouble(const QByteArray& folder, int errnoValue) {
    if (isDiskFailure(errnoValue))
        return {TrashTrouble::Disk, {}, {}, errnoValue};
    return TrashTrouble::unusable(
        folder, QStringLiteral("cannot be opened (%1)").arg(errnoText(errnoValue)));
}

// Whose the entry open (O_PATH | O_NOFOLLOW) as `fd` is, for a Trash folder: the user's own
// folder (None), a folder or link of another user or a folder others may write in (NotOwn),
// or the user's own link or file where a folder should be (Unusable, said of `path`).
// A folder's mode counts only where the file system keeps modes of its own.
TrashTrouble ownershipTrouble(int fd, const QByteArray& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return openTrouble(path, errno);
    if (st.st_uid != ::getuid())
        return TrashTrouble::notOwn();
    if (S_ISLNK(st.st_mode))
        return TrashTrouble::unusable(path, QStringLiteral("is a link, not a folder"));
    if (!S_ISDIR(st.st_mode))
        return TrashTrouble::unusable(path, QStringLiteral("is not a folder"));
    if (TrashFolder::othersMayWrite(st) && TrashFolder::keepsUnixOwnership(fd))
        return TrashTrouble::notOwn();
    return {};
}

// Makes (when missing), opens and checks `files` and `info` inside the Trash folder open as
// `folders->trashFd`.
TrashTrouble openTrashFolders(TrashFolders* folders) {
    for (const char* name : {"files", "info"}) {
        const QByteArray path = folders->trashPath + "/" + name;
        if (makeFolder(folders->trashFd, name, folders) < 0)
            return writeTrouble(folders->trashPath, errno);
        const int fd = ::openat(folders->trashFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return openTrouble(path, errno);
        (QByteArrayView(name) == "files" ? folders->filesFd : folders->infoFd) = fd;
        const TrashTrouble trouble = ownershipTrouble(fd, path);
        if (trouble.isTrouble())
            return trouble;
    }
    return {};
}

// The user's own Trash folder `name` inside `dirFd`, made (mode 0700) when missing: a real
// folder, not a link, owned by the user, in which no one else may write (where the file
// system keeps modes). -1 with errno set when there is none such (EPERM for a link or a
// folder that is not the user's alone).
int openOwnTrashFolder(int dirFd, const char* name, TrashFolders* folders) {
    if (makeFolder(dirFd, name, folders) < 0)
        return -1;
    const int fd = openFolderNoFollow(dirFd, name);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            errno = EPERM;
        return -1;
    }
    const TrashTrouble trouble = ownershipTrouble(fd, name);
    if (trouble.isTrouble()) {
        ::close(fd);
        errno = trouble.kind == TrashTrouble::Disk ? trouble.errnoValue : EPERM;
        return -1;
    }
    return fd;
}

// The Trash at the top of another volume, open as `topFd` (at `topPath`): $topdir/.Trash/$uid
// when the volume offers a shared, sticky .Trash (a real folder, not a link) and that folder
// serves, else $topdir/.Trash-$uid.
TrashTrouble openVolumeTrash(int topFd, const QByteArray& topPath, TrashFolders* folders) {
    const QByteArray uid = QByteArray::number(qulonglong(::getuid()));
    struct stat shared {};
    if (::fstatat(topFd, ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX)) {
        const int sharedFd = openFolderNoFollow(topFd, ".Trash");
        const int own = sharedFd >= 0 ? openOwnTrashFolder(sharedFd, uid.constData(), folders) : -1;
        const int sharedErrno = errno;
        if (sharedFd >= 0)
            ::close(sharedFd);
        if (own >= 0) {
            folders->trashFd = own;
            folders->trashPath = topPath + "/.Trash/" + uid;
            const TrashTrouble trouble = openTrashFolders(folders);
            if (!trouble.isTrouble() || trouble.kind == TrashTrouble::Disk)
                return trouble;
        } else if (isDiskFailure(sharedErrno)) {
            return {TrashTrouble::Disk, {}, {}, sharedErrno};
        }
        // The shared Trash is of no use to this user: what this move made there goes, and
        // the user's own Trash at the top is tried.
        folders->undoMade();
    }
    const QByteArray name = ".Trash-" + uid;
    const int own = openOwnTrashFolder(topFd, name.constData(), folders);
    if (own < 0) {
        if (isDiskFailure(errno))
            return {TrashTrouble::Disk, {}, {}, errno};
        return TrashTrouble::notOwn();
    }
    folders->trashFd = own;
    folders->trashPath = topPath + "/" + name;
    return openTrashFolders(folders);
}

// The user's home Trash, reached by its path as the user set it (a link there is the user's
// own doing), then checked like any other: it, files/ and info/ must be the user's alone.
TrashTrouble openHomeTrash(const QByteArray& home, TrashFolders* folders) {
    folders->trashPath = home;
    folders->trashFd = ::open(home.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folders->trashFd < 0)
        return openTrouble(home, errno);
    const TrashTrouble trouble = ownershipTrouble(folders->trashFd, home);
    return trouble.isTrouble() ? trouble : openTrashFolders(folders);
}

// The volume holding the folder open as `fd` is mounted read-only.
bool isReadOnlyVolume(int fd) {
    struct statfs info {};
    return ::fstatfs(fd, &info) == 0 && (info.f_flags & ST_RDONLY);
}

// Makes `infoName` in the folder open as `infoFd` hold `record`, never replacing a record
// of that name: 0, EEXIST when the name is taken, or the errno value of another failure.
// Where the file system can, the record is written whole in an unnamed file that then gets
// its name at once, so no stop at any moment leaves a half-written record; elsewhere it is
// created exclusively and written, and taken away again when the writing fails.
int claimRecord(int infoFd, const QByteArray& infoName, const QByteArray& record) {
    const auto writeAll = [&](int fd) {
        return ::write(fd, record.constData(), size_t(record.size())) == record.size();
    };
    const int unnamed = ::openat(infoFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", unnamed);
        const bool linked =
            writeAll(unnamed) &&
            ::linkat(AT_FDCWD, self, infoFd, infoName.constData(), AT_SYMLINK_FOLLOW) == 0;
        const int saved = errno;
        ::close(unnamed);
        if (linked)
            return 0;
        if (saved == EEXIST)
            return EEXIST;
        // No /proc, or a file system that names no unnamed file: the plain way below.
    }
    const int fd =
        ::openat(infoFd, infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    const bool written = writeAll(fd);
    const int writeErrno = written ? 0 : (errno ? errno : ENOSPC);
    const bool closed = ::close(fd) == 0 || errno == EINTR;
    if (written && closed)
        return 0;
    ::unlinkat(infoFd, infoName.constData(), 0);
    return writeErrno ? writeErrno : EIO;
}

// The longest name the Trash's folders take.
int longestName(const TrashFolders& folders) {
    long longest = NAME_MAX;
    for (const int fd : {folders.filesFd, folders.infoFd}) {
        const long limit = ::fpathconf(fd, _PC_NAME_MAX);
        if (limit > 0)
            longest = std::min(longest, limit);
    }
    return int(longest);
}

// Whether the user may make and remove entries in the folder open as `fd` (the user's own,
// so its owner bits say it).
bool ownerMayWrite(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && (st.st_mode & S_IWUSR) && (st.st_mode & S_IXUSR);
}

// A folder moved into the Trash gets its line in the Trash's directorysizes.
void recordFolderSize(const TrashFolders& folders, const QByteArray& trashName,
                      const QByteArray& infoName) {
    struct stat record {};
    if (::fstatat(folders.infoFd, infoName.constData(), &record, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    TrashDirectorySizes::add(
        folders.trashFd, trashName,
        TrashDirectorySizes::sizeOnDisk(folders.filesFd, trashName.constData()),
        std::int64_t(record.st_mtim.tv_sec));
}

// The item `item` walked to, as it stood (`before`), is there under its name again.
bool isBackUnder(const PathAtNoFollow& item, const struct stat& before) {
    struct stat now {};
    return item.stat(&now) && now.st_dev == before.st_dev && now.st_ino == before.st_ino;
}

// Moves an item to the Trash by descriptors. GIO's g_file_trash takes a whole path and
// resolves it from the root, so a folder on the way that became a link would send another
// item to the Trash than the one checked; it cannot be given a descriptor. So the move is
// done here, as the freedesktop.org Trash asks: the item's parent is opened without
// following links (the same walk as every check), the record is claimed in info/ with
// O_EXCL, written, and only then is the item renamed from that parent's descriptor into
// files/, never replacing anything. A failed move takes its record away again, so no
// record is left for an item that was not moved.
bool trashByDescriptors(const QByteArray& path, FileError* error, const TrashMove& move) {
    const auto stopped = [&] { return move.stop && move.stop->load(); };
    const auto fail = [&](int errnoValue, bool writing) {
        if (error)
            *error = FileManager::errorForErrno(errnoValue, writing, path);
        return false;
    };
    const auto noTrash = [&] {
        if (error) {
            error->code = FileManager::VolumeHasNoTrashError;
            error->description = QStringLiteral("The item could not be moved to the Trash.");
        }
        return false;
    };
    // What keeps the Trash from taking the item is said of the Trash, never of the item.
    const auto troubleOfTrash = [&](const TrashTrouble& trouble) {
        switch (trouble.kind) {
        case TrashTrouble::NotOwn:
            return noTrash();
        case TrashTrouble::Disk:
            return fail(trouble.errnoValue, true);
        case TrashTrouble::None:
        case TrashTrouble::Unusable:
            break;
        }
        if (error) {
            error->code = FileManager::TrashFolderError;
            error->description = QStringLiteral("The Trash folder \u201c%1\u201d %2.")
                                     .arg(QFile::decodeName(trouble.folder), trouble.what);
        }
        return false;
    };
    const PathAtNoFollow item(path);
    if (!item.isValid())
        return fail(walkErrno(item), false);
    struct stat itemStat {};
    if (!item.stat(&itemStat))
        return fail(errno, false);
    // A mount point cannot leave its place.
    if (item.devices().back() != itemStat.st_dev)
        return fail(EBUSY, true);

    // Nothing can leave a read-only volume, Trash or not: said as it is, before any
    // Trash is looked for (making one there would fail and read as "no Trash").
    if (isReadOnlyVolume(item.dirFd()))
        return fail(EROFS, true);

    TrashFolders folders;
    QByteArray recordedPath;
    const QByteArray home = FileManager::homeTrashPath();
    struct stat homeStat {};
    // The home Trash serves the volume it lies on; one that cannot be made where its
    // folder lies on the item's volume is that Trash's trouble.
    const bool homeMade = g_mkdir_with_parents(home.constData(), 0700) == 0;
    const int homeErrno = errno;
    const bool homeVolume =
        homeMade
            ? ::stat(home.constData(), &homeStat) == 0 && homeStat.st_dev == itemStat.st_dev
            : ::stat(g_get_user_data_dir(), &homeStat) == 0 && homeStat.st_dev == itemStat.st_dev;
    if (homeVolume) {
        if (!homeMade)
            return troubleOfTrash(
                isDiskFailure(homeErrno)
                    ? TrashTrouble{TrashTrouble::Disk, {}, {}, homeErrno}
                    : TrashTrouble::unusable(
                          home, QStringLiteral("cannot be made (%1)").arg(errnoText(homeErrno))));
        const TrashTrouble trouble = openHomeTrash(home, &folders);
        if (trouble.isTrouble()) {
            folders.undoMade();
            return troubleOfTrash(trouble);
        }
        recordedPath =
            item.parentPath().isEmpty()
                ? path
                : item.parentPath() + (item.parentPath().endsWith('/') ? "" : "/") + item.name();
    } else {
        // The top of the item's volume: the highest folder on the way on its device.
        const std::vector<dev_t>& devices = item.devices();
        std::size_t top = devices.size();
        while (top > 0 && devices[top - 1] == itemStat.st_dev)
            --top;
        // Nothing of the root volume goes to a Trash at "/" (it is not the user's to use).
        if (top == 0 || top >= devices.size())
            return noTrash();
        const int topFd = PathAtNoFollow::openPrefix(path, top);
        if (topFd < 0)
            return fail(errno, false);
        QList<QByteArray> below;
        for (const QByteArray& part : path.split('/')) {
            if (!part.isEmpty())
                below.append(part);
        }
        const QByteArray topPath =
            (path.startsWith('/') ? "/" : "") + below.mid(0, qsizetype(top)).join('/');
        struct stat topStat {};
        const bool sameVolume = ::fstat(topFd, &topStat) == 0 && topStat.st_dev == itemStat.st_dev;
        const TrashTrouble trouble = !sameVolume || isMemoryVolume(topFd)
                                         ? TrashTrouble::notOwn()
                                         : openVolumeTrash(topFd, topPath, &folders);
        ::close(topFd);
        if (trouble.isTrouble()) {
            folders.undoMade();
            // A disk that is full, read-only or gone says so; only a volume that has no
            // Trash for this user asks whether to delete permanently.
            return troubleOfTrash(trouble);
        }
        // Relative to the top of the volume, as the volume may be mounted elsewhere later.
        recordedPath = below.mid(qsizetype(top)).join('/');
    }

    const QByteArray record = "[Trash Info]\nPath=" + recordedPath.toPercentEncoding("/") +
                              "\nDeletionDate=" + deletionDate() + "\n";
    // The record is claimed first, under a name no other record has, so two removals never
    // pick the same name; only then does the item move. The item's own name is tried first,
    // then that name with a random suffix: a try or two whatever the Trash holds already.
    const QByteArray name(item.name());
    const int limit = longestName(folders) - TrashFolder::kRecordSuffixLength;
    constexpr int kAttempts = 64;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QByteArray trashName = TrashFolder::nameInTrash(
            name, attempt == 0 ? QByteArray() : TrashFolder::uniqueSuffix(), limit);
        const QByteArray infoName = trashName + TrashFolder::kRecordSuffix;
        const int claimed = claimRecord(folders.infoFd, infoName, record);
        if (claimed == EEXIST)
            continue;
        if (claimed != 0) {
            folders.undoMade();
            return troubleOfTrash(writeTrouble(folders.trashPath + "/info", claimed));
        }
        // Right before the move: the steps before may have waited on the disk.
        if (stopped()) {
            ::unlinkat(folders.infoFd, infoName.constData(), 0);
            folders.undoMade();
            return fail(ECANCELED, true);
        }
        const QByteArray movedTo = folders.trashPath + "/files/" + trashName;
        if (move.hold)
            move.hold->holding(item.dirFd(), item.name(), folders.filesFd, trashName.toStdString(),
                               movedTo.toStdString());
        if (renameWithoutReplacing(item.dirFd(), item.name(), folders.filesFd, trashName)) {
            // Stopped while the move waited on the disk: it is undone, unless whoever stopped
            // it gave the item its name back already. Should the name have been taken
            // meanwhile, the item stays in the Trash with its record.
            if (stopped() && (renameWithoutReplacing(folders.filesFd, trashName.constData(),
                                                     item.dirFd(), QByteArray(item.name())) ||
                              isBackUnder(item, itemStat))) {
                if (move.hold)
                    move.hold->release();
                ::unlinkat(folders.infoFd, infoName.constData(), 0);
                folders.undoMade();
                return fail(ECANCELED, true);
            }
            if (move.hold)
                move.hold->release();
            if (S_ISDIR(itemStat.st_mode))
                recordFolderSize(folders, trashName, infoName);
            folders.keepMade();
            if (move.movedTo)
                *move.movedTo = movedTo;
            return true;
        }
        const int saved = errno;
        if (move.hold)
            move.hold->release();
        // The move did not happen: neither does its record stay.
        ::unlinkat(folders.infoFd, infoName.constData(), 0);
        if (saved == EEXIST)
            continue; // a leftover in files/ without its record
        const bool filesRefused =
            (saved == EACCES || saved == EPERM) && !ownerMayWrite(folders.filesFd);
        folders.undoMade();
        // A bind mount shares its device with the home Trash but cannot be left by a
        // rename: as far as this item goes, its volume has no Trash.
        if (saved == EXDEV)
            return noTrash();
        if (filesRefused)
            return troubleOfTrash(writeTrouble(folders.trashPath + "/files", saved));
        return fail(saved, true);
    }
    folders.undoMade();
    return fail(EEXIST, true);
}

} // namespace

FileManager& FileManager::defaultManager() {
    static FileManager manager;
    return manager;
}

FileAttributes FileManager::attributesOfItemAtPath(const QByteArray& path) const {
    FileAttributes attributes;
    struct stat st {};
    const PathAtNoFollow at(path);
    if (!at.isValid()) {
        attributes.error = walkErrno(at);
        attributes.throughLink = at.isThroughLink();
        return attributes;
    }
    if (!at.stat(&st)) {
        attributes.error = errno;
        return attributes;
    }
    attributes.kind = kindOfMode(st.st_mode);
    attributes.inode = static_cast<std::uint64_t>(st.st_ino);
    attributes.changeTimeNs =
        std::int64_t(st.st_ctim.tv_sec) * 1000000000 + std::int64_t(st.st_ctim.tv_nsec);
    attributes.size = st.st_size;
    attributes.modificationTimeNs =
        std::int64_t(st.st_mtim.tv_sec) * 1000000000 + std::int64_t(st.st_mtim.tv_nsec);
    attributes.device = static_cast<std::uint64_t>(st.st_dev);
    return attributes;
}

bool FileManager::fileExistsAtPath(const QByteArray& path) const {
    return attributesOfItemAtPath(path).exists();
}

bool FileManager::removeItemAtPath(const QByteArray& path, FileError* error) const {
    if (path.isEmpty()) {
        if (error)
            *error = errorForErrno(ENOENT, true, path);
        return false;
    }
    const PathAtNoFollow parent(path);
    if (!parent.isValid()) {
        if (error)
            *error = errorForErrno(walkErrno(parent), false, path);
        return false;
    }
    const int parentFd = parent.dirFd();
    struct stat st {};
    if (!parent.stat(&st)) {
        if (error)
            *error = errorForErrno(errno, false, path);
        return false;
    }
    bool writing = true;
    const int failure = removeTreeAt(parentFd, parent.name(), st.st_dev, &writing);
    if (failure != 0) {
        if (error)
            *error = errorForErrno(failure, writing, path);
        return false;
    }
    return true;
}

bool FileManager::trashItemAtPath(const QByteArray& path, FileError* error,
                                  const TrashMove& move) const {
    return trashByDescriptors(path, error, move);
}

bool FileManager::contentsOfDirectoryAtPath(const QByteArray& path, QList<QByteArray>* names,
                                            FileError* error) const {
    names->clear();
    const PathAtNoFollow at(path);
    const int fd = at.isValid() ? ::openat(at.dirFd(), at.name(),
                                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                : -1;
    if (fd < 0) {
        if (error)
            *error = errorForErrno(at.isValid() ? errno : walkErrno(at), false, path);
        return false;
    }
    const int failure = DirectoryEntries::forEach(fd, [&](int, const char* name) {
        names->append(QByteArray(name));
        return true;
    });
    if (failure == 0)
        return true;
    if (error)
        *error = errorForErrno(failure, false, path);
    names->clear();
    return false;
}

QByteArray FileManager::volumePathPrefixOfPath(const QByteArray& path) const {
    return VolumeInfo::volumePathPrefixOfPath(path);
}

QString FileManager::localizedNameOfVolumeForPath(const QByteArray& path) const {
    return VolumeInfo::localizedNameOfVolumeForPath(path);
}

QString FileManager::displayNameAtPath(const QByteArray& path) {
    return QFile::decodeName(splitPath(path).name);
}

int FileManager::errorCodeForErrno(int errnoValue, bool writing) {
    // A read-only disk is no question of permission: no administrator could write there.
    if (errnoValue == EACCES || errnoValue == EPERM)
        return writing ? NoWritePermissionError : NoReadPermissionError;
    return -errnoValue;
}

FileError FileManager::errorForErrno(int errnoValue, bool writing, const QByteArray& path) {
    FileError error;
    error.code = errorCodeForErrno(errnoValue, writing);
    error.description = QStringLiteral("%1: %2").arg(
        QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errnoValue)));
    return error;
}

QByteArray FileManager::homeTrashPath() {
    return QByteArray(g_get_user_data_dir()) + "/Trash";
}
