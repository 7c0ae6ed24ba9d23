#pragma once

// Shared by the tests that start the real privileged tool.
#include "Removal/ScannedCopy.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

} // namespace PrivilegedRemovalSupport
