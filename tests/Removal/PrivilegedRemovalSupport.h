#pragma once

// Shared by the tests that start the real privileged tool.
#include "Removal/DuplicatesRootRemover.h"
#include "Removal/ScannedCopy.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace PrivilegedRemovalSupport {

using Identity = ScannedCopy;

inline QString toolPath() {
    return QCoreApplication::applicationDirPath() + "/../app/Tarvique";
}

inline bool exists(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

inline std::int64_t nanoseconds(const timespec& time) {
    return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The file clock (the one change times are stamped with) once it has moved on from now:
// everything changed before the call has an earlier change time, everything changed after it
// this one or a later one. A change to an item whose times were looked at since its last
// change is stamped from the fine clock, which runs ahead of the coarse one between its ticks
// (seen here: a folder's change time past the coarse clock's next tick), so the coarse clock
// is awaited until it passes the fine clock's now.
inline std::int64_t fileClockAfterNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t fineNow = nanoseconds(now);
    std::int64_t later = 0;
    do {
        ::usleep(1000);
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        later = nanoseconds(now);
    } while (later <= fineNow);
    return later;
}

// The entries below the folder open at `fd` (taken over), as a scan lists them.
inline void listBelow(int fd, const std::string& prefix, std::vector<ScannedCopy::Entry>* out) {
    DIR* dir = ::fdopendir(fd);
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        struct stat st {};
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
            std::strcmp(name, ".DS_Store") == 0 || std::strcmp(name, "Thumbs.db") == 0 ||
            std::strcmp(name, ".localized") == 0 ||
            ::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode)) {
            out->push_back({prefix + name, false, st.st_size});
        } else if (S_ISDIR(st.st_mode)) {
            out->push_back({prefix + name, true, 0});
            listBelow(::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW),
                      prefix + name + "/", out);
        }
    }
    ::closedir(dir);
}

// The item's identity (links not followed) without a folder's entries: for requests that
// must be refused before the tool looks inside (a system folder is not walked).
inline Identity shallowIdentityOf(const QByteArray& path) {
    Identity identity;
    identity.path = path.toStdString();
    struct stat st {
    }, parent{};
    if (::lstat(path.constData(), &st) != 0)
        return identity;
    identity.isFolder = S_ISDIR(st.st_mode);
    identity.device = std::uint64_t(st.st_dev);
    identity.inode = std::uint64_t(st.st_ino);
    identity.changeTimeNs = nanoseconds(st.st_ctim);
    if (!identity.isFolder) {
        identity.size = st.st_size;
        identity.modificationTimeNs = nanoseconds(st.st_mtim);
    }
    const QByteArray parentPath = path.left(std::max<qsizetype>(path.lastIndexOf('/'), 1));
    if (::stat(parentPath.constData(), &parent) == 0) {
        identity.parentDevice = std::uint64_t(parent.st_dev);
        identity.parentInode = std::uint64_t(parent.st_ino);
    }
    return identity;
}

// What a scan would have recorded of the item at `path` now (links not followed); an
// identity that matches nothing when nothing is there.
inline Identity identityOf(const QByteArray& path) {
    Identity identity = shallowIdentityOf(path);
    if (identity.isFolder && identity.inode != 0) {
        identity.recordedAtNs = fileClockAfterNow();
        listBelow(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW), std::string(),
                  &identity.entries);
        std::sort(identity.entries.begin(), identity.entries.end());
    }
    return identity;
}

// What a child run in a mount namespace of its own reported.
struct PrivateMountsRun {
    bool made = false; // false: no such namespace could be made here (`out` says why)
    int exitCode = -1;
    QByteArray out; // what went wrong, empty when nothing did
};

// Runs `body(skip)` in a forked child with a mount namespace of its own (an ordinary user's
// inside a user namespace, where it is root), so nothing it mounts reaches the system and
// everything is gone with the child. `body` answers what went wrong, or nothing; it calls
// `skip(what)` (which does not return) where the namespace cannot do what the test needs.
// The child shares this process's memory as it was at the fork: it may start the tool
// and use the client, as the tests already do.
template <typename Body>
PrivateMountsRun inPrivateMounts(Body&& body) {
    PrivateMountsRun run;
    int report[2];
    if (::pipe(report) != 0)
        return run;
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        const auto skip = [&](const char* what) {
            const QByteArray out = QByteArray(what) + ": " + std::strerror(errno);
            (void)!::write(report[1], out.constData(), size_t(out.size()));
            ::_exit(200);
        };
        if (uid != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                skip("no user namespace");
            const auto put = [&](const char* file, const QByteArray& text) {
                const int fd = ::open(file, O_WRONLY);
                if (fd < 0 || ::write(fd, text.constData(), size_t(text.size())) != text.size())
                    skip(file);
                ::close(fd);
            };
            put("/proc/self/setgroups", "deny");
            put("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1");
            put("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1");
        } else if (::unshare(CLONE_NEWNS) != 0) {
            skip("no mount namespace");
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            skip("cannot make the mounts private");
        const QByteArray out = body(skip);
        (void)!::write(report[1], out.constData(), size_t(out.size()));
        ::_exit(0);
    }
    ::close(report[1]);
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof(buffer))) > 0;)
        run.out.append(buffer, n);
    ::close(report[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.made = run.exitCode != 200;
    return run;
}

// Makes `folder` the root of a small system of the child's own and enters it (chroot): the
// system's programs and libraries bound in read as they are, tmpfs over /etc (with copies
// of the files the tool reads), /efi, /opt, /srv, /mnt, /media, /tmp and /home, and the
// folder holding the tool bound at /app. Inside a private mount namespace only. False
// (errno set) when a step fails.
inline bool enterSystemOfItsOwn(const QByteArray& folder, const QByteArray& toolFolder) {
    if (::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=64m,mode=755") != 0)
        return false;
    for (const char* name : {"usr", "lib", "lib32", "lib64", "libx32", "bin", "sbin", "dev", "proc",
                             "sys", "boot", "var", "run", "root"}) {
        const QByteArray from = QByteArray("/") + name;
        const QByteArray to = folder + from;
        struct stat st {};
        if (::lstat(from.constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode)) {
            char target[4096] = {};
            const ssize_t length = ::readlink(from.constData(), target, sizeof(target) - 1);
            if (length <= 0 || ::symlink(target, to.constData()) != 0)
                return false;
        } else if (::mkdir(to.constData(), 0755) != 0 ||
                   ::mount(from.constData(), to.constData(), nullptr, MS_BIND | MS_REC, nullptr) !=
                       0) {
            return false;
        }
    }
    for (const char* name : {"etc", "efi", "opt", "srv", "mnt", "media", "tmp", "home", "app"}) {
        const QByteArray to = folder + "/" + name;
        if (::mkdir(to.constData(), 0755) != 0)
            return false;
        const bool mounted =
            QByteArray(name) == "app"
                ? ::mount(toolFolder.constData(), to.constData(), nullptr, MS_BIND, nullptr) == 0
                : ::mount("tmpfs", to.constData(), "tmpfs", 0, "size=16m,mode=755") == 0;
        if (!mounted)
            return false;
    }
    for (const char* name : {"passwd", "group", "nsswitch.conf", "ld.so.cache"}) {
        QFile from(QByteArray("/etc/") + name);
        QFile to(QFile::decodeName(folder + "/etc/" + name));
        if (from.open(QIODevice::ReadOnly) &&
            (!to.open(QIODevice::WriteOnly) || to.write(from.readAll()) < 0))
            return false;
    }
    return ::chroot(folder.constData()) == 0 && ::chdir("/") == 0;
}

inline QByteArray contents(const QByteArray& path) {
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline bool mountTmpfs(const char* at) {
    return QDir().mkpath(at) && ::mount("tmpfs", at, "tmpfs", 0, "size=4m,mode=755") == 0;
}

inline bool bind(const char* from, const char* to) {
    return QDir().mkpath(to) && ::mount(from, to, nullptr, MS_BIND, nullptr) == 0;
}

// An overlay at `at` of `lower` with `upper` (and its work folder beside it) on top.
inline bool overlay(const char* at, const QByteArray& lower, const QByteArray& upper,
                    const QByteArray& work) {
    const QByteArray options = "lowerdir=" + lower + ",upperdir=" + upper + ",workdir=" + work;
    return QDir().mkpath(at) && QDir().mkpath(QFile::decodeName(lower)) &&
           QDir().mkpath(QFile::decodeName(upper)) && QDir().mkpath(QFile::decodeName(work)) &&
           ::mount("overlay", at, "overlay", 0, options.constData()) == 0;
}

// Gives the folders to the people of the test's password database.
inline bool giveAway(const std::vector<std::pair<const char*, uid_t>>& folders) {
    for (const auto& [folder, uid] : folders) {
        if (!QDir().mkpath(folder) || ::chown(folder, uid, uid) != 0)
            return false;
    }
    return true;
}

// A request, what the tool must answer, and the file that tells whether the item is still
// there with its bytes (the item itself, or a file inside a folder).
struct Case {
    QByteArray path;
    int error;
    QByteArray witness;
};

// What the cases' witnesses hold before they are asked for.
inline std::vector<QByteArray> witnessesOf(const std::vector<Case>& cases) {
    std::vector<QByteArray> before;
    for (const Case& c : cases)
        before.push_back(c.witness.isEmpty() ? QByteArray() : contents(c.witness));
    return before;
}

// Asks for every case with the identity `identities` gives (the item's true one, so that only
// the rule stands in the way), and says which answers were not the cases'.
inline QByteArray wrongAnswers(DuplicatesRootRemover& remover, const std::vector<Case>& cases,
                               const std::vector<Identity>& identities) {
    QByteArray out;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const bool removed = remover.removeFileAtPath(c.path, identities[i]);
        if (removed != (c.error == 0) || remover.lastToolError() != c.error)
            out += c.path + ": answered " + QByteArray::number(remover.lastToolError()) +
                   ", expected " + QByteArray::number(c.error) + "\n";
    }
    return out;
}

// What the disk shows against the cases asked for: an item that went though refused (or
// whose witness lost its bytes), one that stayed though allowed.
inline QByteArray wrongOnDisk(const std::vector<Case>& cases,
                              const std::vector<QByteArray>& before) {
    QByteArray out;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        if (c.error == 0 ? exists(c.path) : contents(c.witness) != before[i] || !exists(c.path))
            out += c.path + (c.error == 0 ? ": still there\n" : ": lost\n");
        if (c.error != 0 && before[i] == "<missing>")
            out += c.witness + ": no witness\n";
    }
    return out;
}

inline std::vector<Identity> identitiesOf(const std::vector<Case>& cases) {
    std::vector<Identity> identities;
    for (const Case& c : cases)
        identities.push_back(identityOf(c.path));
    return identities;
}

// Asks for every case with the item's true identity and says what went wrong.
inline QByteArray askAll(DuplicatesRootRemover& remover, const std::vector<Case>& cases) {
    const std::vector<QByteArray> before = witnessesOf(cases);
    // The disk is looked at after the requests.
    const QByteArray answers = wrongAnswers(remover, cases, identitiesOf(cases));
    return answers + wrongOnDisk(cases, before);
}

// A copy of the tool in `folder` that runs as root whoever starts it, as pkexec runs it for
// an ordinary user (on a file system that honours set-user-id, as root's tmpfs does). Empty
// when it cannot be made.
inline QByteArray toolForAnyone(const QByteArray& tool, const QByteArray& folder) {
    const QByteArray copy = folder + "/Tarvique";
    if (!QDir().mkpath(QFile::decodeName(folder)) ||
        !QFile::copy(QFile::decodeName(tool), QFile::decodeName(copy)) ||
        ::chown(copy.constData(), 0, 0) != 0 || ::chmod(copy.constData(), 04755) != 0)
        return {};
    return copy;
}

// Runs `body()` in a forked child that is the user `uid` (group `gid`, no other groups) and
// answers what it answered; what went wrong when it could not run.
template <typename Body>
QByteArray runAs(uid_t uid, gid_t gid, Body&& body) {
    int report[2];
    if (::pipe(report) != 0)
        return "no pipe\n";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        QByteArray out;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            out = "cannot become the user\n";
        else
            out = body();
        (void)!::write(report[1], out.constData(), size_t(out.size()));
        ::_exit(0);
    }
    ::close(report[1]);
    QByteArray out;
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof(buffer))) > 0;)
        out.append(buffer, n);
    ::close(report[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        out += "the user's process did not end well\n";
    return out;
}

// Asks for every case as the user `uid`, through `tool` (toolForAnyone()), with the item's
// true identity as root sees it, and says what went wrong; the disk is looked at here.
inline QByteArray askAllAs(uid_t uid, gid_t gid, const QByteArray& tool,
                           const std::vector<Case>& cases) {
    const std::vector<QByteArray> before = witnessesOf(cases);
    const std::vector<Identity> identities = identitiesOf(cases);
    const QByteArray answers = runAs(uid, gid, [&] {
        DuplicatesRootRemover remover(QFile::decodeName(tool));
        return wrongAnswers(remover, cases, identities);
    });
    return answers + wrongOnDisk(cases, before);
}

} // namespace PrivilegedRemovalSupport
