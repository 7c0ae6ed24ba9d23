// Developer tool: what one request to the privileged tool costs now that it reads the mount
// table and finds the system's places for every request, on this machine's table and on one
// with a few hundred mounts more (half of them in /run, half binds of user data). Run as root: it
// makes a mount namespace of its own (nothing it mounts is seen outside, and all is gone when it
// ends) and runs the real tool directly.
//
//     build/bench/toolrequest [--mounts N] [--requests R] [--overlays K]
//
// --overlays K: K of the N mounts are overlays (their layers in the bench's own folder) in
// place of binds, so that the cost of finding the places each one shows can be seen.
//
// Prints, for each table: its size, the time of one read of /proc/self/mountinfo, of the
// whole look at the system (table, named places, accounts, the layout) and of its last part
// alone, of the tool's check
// of one request's place (the walk's mounts and that look), and of a whole removal through
// the tool (request, check, claim, removal, answer).
#include "Platform/AuthorizationManager.h"
#include "Platform/MountInfo.h"
#include "Removal/DuplicatesRootRemover.h"
#include "Removal/ScannedCopy.h"
#include "SystemPlaces.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

double microsecondsEach(int count, const std::function<void(int)>& step) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        step(i);
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    return spent.count() / count;
}

std::int64_t nanoseconds(const timespec& time) {
    return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

ScannedCopy identityOf(const std::string& path, const std::string& folder) {
    ScannedCopy copy;
    copy.path = path;
    struct stat st {
    }, parent{};
    ::lstat(path.c_str(), &st);
    ::stat(folder.c_str(), &parent);
    copy.size = st.st_size;
    copy.modificationTimeNs = nanoseconds(st.st_mtim);
    copy.changeTimeNs = nanoseconds(st.st_ctim);
    copy.device = std::uint64_t(st.st_dev);
    copy.inode = std::uint64_t(st.st_ino);
    copy.parentDevice = std::uint64_t(parent.st_dev);
    copy.parentInode = std::uint64_t(parent.st_ino);
    return copy;
}

bool writeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, "copy", 4) == 4;
    if (fd >= 0)
        ::close(fd);
    return written;
}

void measure(const std::string& folder, int requests, DuplicatesRootRemover& remover) {
    std::vector<MountInfoEntry> mounts;
    MountInfo::read(&mounts);
    std::printf("mounts in the table: %zu\n", mounts.size());
    std::printf("  read /proc/self/mountinfo: %.1f us\n",
                microsecondsEach(requests, [&](int) { MountInfo::read(&mounts); }));
    ProtectedPlaces::Layout layout;
    std::printf(
        "  the system's places (table, names, accounts, layout): %.1f us\n",
        microsecondsEach(requests, [&](int) { SystemPlaces::readLayout(&mounts, &layout); }));
    const ProtectedPlaces::NamedPlaces named = layout.named();
    std::printf("  of which the layout from the table and names (no disk): %.1f us\n",
                microsecondsEach(
                    requests, [&](int) { layout = ProtectedPlaces::Layout::make(mounts, named); }));
    const std::string file = folder + "/copy";
    writeFile(file);
    std::printf("  the check of one request's place (walk and look): %.1f us\n",
                microsecondsEach(requests, [&](int) {
                    int parentFd = -1;
                    std::string name;
                    bool throughLink = false;
                    std::vector<std::uint64_t> walkMounts;
                    ScannedCopy::openParentOf(file, &parentFd, &name, &throughLink, [&](int fd) {
                        walkMounts.push_back(SystemPlaces::mountIdOf(fd));
                        return 0;
                    });
                    if (SystemPlaces::check(file, walkMounts, parentFd, name, false) != 0)
                        std::printf("  refused: %s\n", file.c_str());
                    ::close(parentFd);
                }));
    // A fresh file for every request; only the requests are timed.
    double spent = 0;
    int removed = 0;
    for (int i = 0; i < requests; ++i) {
        const std::string copy = folder + "/copy" + std::to_string(i);
        writeFile(copy);
        const ScannedCopy identity = identityOf(copy, folder);
        spent += microsecondsEach(1, [&](int) {
            removed += remover.removeFileAtPath(QByteArray::fromStdString(copy), identity) ? 1 : 0;
        });
    }
    std::printf("  a whole removal through the tool: %.1f us (%d of %d removed)\n",
                spent / requests, removed, requests);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int extraMounts = 300;
    int requests = 500;
    int overlays = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--mounts") == 0)
            extraMounts = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--overlays") == 0)
            overlays = std::max(0, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--requests") == 0)
            requests = std::max(1, std::atoi(argv[i + 1]));
    }
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::perror("a mount namespace of its own (run as root)");
        return 1;
    }
    char folderName[] = "/tmp/toolrequest.XXXXXX";
    if (!::mkdtemp(folderName) || ::mount("tmpfs", folderName, "tmpfs", 0, "size=64m") != 0) {
        std::perror("tmpfs");
        return 1;
    }
    const std::string folder = folderName;
    AuthorizationManager::GetInstance().setLauncher({});
    DuplicatesRootRemover remover(QCoreApplication::applicationDirPath() + "/../app/Tarvique");
    const std::string data = folder + "/data";
    ::mkdir(data.c_str(), 0755);

    // The tool is started by the first request, which is not timed.
    const std::string first = data + "/first";
    writeFile(first);
    if (!remover.removeFileAtPath(QByteArray::fromStdString(first), identityOf(first, data))) {
        std::fprintf(stderr, "the tool did not remove %s\n", first.c_str());
        return 1;
    }
    measure(data, requests, remover);
    // Mounts of the kinds a busy system has: tmpfs in /run (credentials, runtime folders),
    // which are system content the rule follows, and binds of user data. /run gets a tmpfs
    // of this namespace's own first, so nothing is made in the system's.
    if (::mount("tmpfs", "/run", "tmpfs", 0, "size=4m,mode=755") != 0) {
        std::perror("tmpfs on /run");
        return 1;
    }
    ::mkdir("/run/credentials", 0755);
    for (int i = 0; i < extraMounts; ++i) {
        const std::string at = i % 2 == 0 ? "/run/credentials/m" + std::to_string(i)
                                          : folder + "/m" + std::to_string(i);
        ::mkdir(at.c_str(), 0755);
        bool made = false;
        if (i % 2 == 0) {
            made = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m") == 0;
        } else if (i / 2 < overlays) {
            const std::string layers = folder + "/layers" + std::to_string(i);
            for (const char* part : {"", "/lower", "/upper", "/work"})
                ::mkdir((layers + part).c_str(), 0755);
            // Something of the lower layer's own shows through, as the tool needs to tell
            // that layer from what its path leads to.
            writeFile(layers + "/lower/file");
            const std::string options = "lowerdir=" + layers + "/lower,upperdir=" + layers +
                                        "/upper,workdir=" + layers + "/work";
            made = ::mount("overlay", at.c_str(), "overlay", 0, options.c_str()) == 0;
        } else {
            made = ::mount(data.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
        }
        if (!made) {
            std::perror("mount");
            return 1;
        }
    }
    measure(data, requests, remover);
    ::umount2(folderName, MNT_DETACH);
    ::rmdir(folderName);
    return 0;
}
