#include "TestSupport.h"

#include "Platform/Dispatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace TestSupport {

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        // One pass over the events can outlast the whole timeout on a slow (instrumented)
        // build, a repaint of the screen say, and the timers that came due meanwhile only fire
        // in the next pass: the condition is given up only after a pass that began past the
        // deadline.
        const bool lastPass = deadline.hasExpired();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        if (lastPass)
            return condition();
        QThread::msleep(1);
    }
}

void spinFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        QThread::msleep(1);
    }
}

std::optional<QByteArray> outputOf(const std::vector<QByteArray>& argv) {
    if (argv.empty())
        return std::nullopt;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    std::vector<char*> words;
    for (const QByteArray& word : argv)
        words.push_back(const_cast<char*>(word.constData()));
    words.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, words[0], &actions, nullptr, words.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    QByteArray output;
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            output.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

bool writeFile(const QByteArray& path, const QByteArray& contents) {
    // Raw bytes all the way: a decode/encode round trip would change a name that is not
    // valid UTF-8.
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0755);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < contents.size()) {
        const ssize_t n =
            ::write(fd, contents.constData() + written, size_t(contents.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
    return written == contents.size();
}

QString isolateUserFolders() {
    static QString root;
    if (!root.isEmpty())
        return root;
    const QByteArray tmp = qEnvironmentVariableIsSet("TMPDIR") ? qgetenv("TMPDIR") : "/tmp";
    QByteArray templ = tmp + "/sorvanta-test-XXXXXX";
    if (!mkdtemp(templ.data()))
        std::abort();
    root = QString::fromLocal8Bit(templ);
    // Every QTemporaryDir of the process lands here, so names a test made that QTemporaryDir
    // cannot remove are removed with the whole folder when the test main ends.
    // Open to every user as /tmp is, for tests that play an ordinary user in a child.
    const QByteArray temporary = templ + "/tmp";
    ::chmod(templ.constData(), 0711);
    ::mkdir(temporary.constData(), 0700);
    ::chmod(temporary.constData(), 01777);
    qputenv("TMPDIR", temporary);
    for (const char* var :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString dir = root + "/" + QString::fromLatin1(var).toLower();
        QDir().mkpath(dir);
        qputenv(var, QFile::encodeName(dir));
    }
    const QString runtime = root + "/runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // No session bus: nothing a test does (a finished scan's notification, a reveal) reaches
    // the desktop the tests run on. Tests of D-Bus services run a private bus of their own.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName("unix:path=" + runtime + "/no-bus"));
    return root;
}

namespace {

constexpr int kChildSetupFailed = 77;

// Runs the disabled test in a child made by fork(); `setup` runs in the child before the
// program starts again and answers false when it cannot do its part. Between fork and exec
// only calls safe in a child of a threaded process may run, so `setup` uses nothing it has
// to allocate.
ChildTest runTestInChild(const char* test,
                         const std::vector<std::pair<QByteArray, QByteArray>>& environment,
                         const std::function<bool()>& setup, const QString& whyNotSetUp) {
    ChildTest result;
    // A folder every user may enter, holding a copy of this program every user may run: the
    // build folder may be closed to other users.
    QByteArray shared = QFile::encodeName(isolateUserFolders()) + "/as-nobody-XXXXXX";
    if (!::mkdtemp(shared.data()) || ::chmod(shared.constData(), 0755) != 0) {
        result.whyNot = QStringLiteral("no folder for the child");
        return result;
    }
    char self[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const QByteArray program = shared + "/test";
    if (length <= 0 || (::link(self, program.constData()) != 0 &&
                        !QFile::copy(QFile::decodeName(self), QFile::decodeName(program)))) {
        result.whyNot = QStringLiteral("the test program could not be copied for the child");
        return result;
    }
    ::chmod(program.constData(), 0755);
    const QByteArray logPath = shared + "/output";
    const int log = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) {
        result.whyNot = QStringLiteral("no file for the child's output");
        return result;
    }
    // Everything the child needs is made before the fork: after it, only calls that are
    // safe in a child of a threaded process.
    const QByteArray filter = "--gtest_filter=" + QByteArray(test);
    char alsoDisabled[] = "--gtest_also_run_disabled_tests";
    char* const argv[] = {const_cast<char*>(program.constData()),
                          const_cast<char*>(filter.constData()), alsoDisabled, nullptr};
    std::vector<QByteArray> variables;
    for (char** entry = environ; *entry; ++entry) {
        const QByteArray variable(*entry);
        const QByteArray name = variable.left(variable.indexOf('='));
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const auto& added) { return added.first == name; }))
            variables.push_back(variable);
    }
    for (const auto& [name, value] : environment)
        variables.push_back(name + '=' + value);
    std::vector<char*> envp;
    for (QByteArray& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (!setup())
            ::_exit(kChildSetupFailed);
        ::dup2(log, 1);
        ::dup2(log, 2);
        ::execve(program.constData(), argv, envp.data());
        ::_exit(kChildSetupFailed + 1);
    }
    ::close(log);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        result.whyNot = QStringLiteral("no child process");
        return result;
    }
    QFile output(QFile::decodeName(logPath));
    if (output.open(QIODevice::ReadOnly))
        result.output = output.readAll();
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (result.exitCode == kChildSetupFailed) {
        result.whyNot = whyNotSetUp;
        return result;
    }
    result.ran = true;
    return result;
}

} // namespace

ChildTest runTestAsNobody(const char* test,
                          const std::vector<std::pair<QByteArray, QByteArray>>& environment) {
    constexpr uid_t kNobody = 65534;
    const bool root = ::geteuid() == 0;
    return runTestInChild(
        test, environment,
        [root] {
            return !root ||
                   (::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
                    ::setresuid(kNobody, kNobody, kNobody) == 0);
        },
        QStringLiteral("the child cannot become user 65534 here"));
}

ChildTest runTestWithMounts(const char* test,
                            const std::vector<std::pair<QByteArray, QByteArray>>& environment,
                            const std::vector<ChildMount>& mounts) {
    return runTestInChild(
        test, environment,
        [&mounts] {
            // Private from the first step, so nothing made here reaches the machine's mounts.
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return false;
            for (const ChildMount& m : mounts) {
                const bool bind = m.type == "bind";
                if (::mount(bind ? m.source.constData() : m.type.constData(), m.target.constData(),
                            bind ? nullptr : m.type.constData(), bind ? MS_BIND : 0, nullptr) != 0)
                    return false;
            }
            return true;
        },
        QStringLiteral("no private mount namespace can be made here"));
}

struct QueueGate::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool open = false;
};

QueueGate::QueueGate(Dispatch::Queue& queue) : m_state(std::make_shared<State>()) {
    queue.async([state = m_state] {
        std::unique_lock lock(state->mutex);
        state->reached = true;
        state->changed.notify_all();
        state->changed.wait(lock, [&] { return state->open; });
    });
}

QueueGate::~QueueGate() {
    open();
}

void QueueGate::open() {
    std::lock_guard lock(m_state->mutex);
    m_state->open = true;
    m_state->changed.notify_all();
}

bool QueueGate::isReached() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->reached;
}

bool emptyUserTrash() {
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    if (data.isEmpty())
        return false;
    // Trashed names may be any bytes.
    return removeTree(data + "/Trash");
}

namespace {

// Empties the folder open as `fd` (taking it over) and everything below it, one folder
// descriptor at a time: a sub-folder is entered by its name and left through "..", so the
// depth costs no descriptors and no path is ever spelled out. A folder that cannot be
// emptied is remembered by its inode and passed over from then on.
bool emptyFolder(int fd) {
    // Entries that cannot go, by the inode their folder lists them with (for a mount point,
    // the folder under the mount, not the mounted file system's root).
    std::set<ino_t> stuck;
    std::vector<std::pair<QByteArray, ino_t>> entered;
    bool complete = true;
    while (true) {
        QByteArray sub;
        ino_t subInode = 0;
        const int listing = ::dup(fd);
        DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
        if (!dir) {
            if (listing >= 0)
                ::close(listing);
            complete = false;
        } else {
            ::rewinddir(dir);
            while (const dirent* entry = ::readdir(dir)) {
                const QByteArray name(entry->d_name);
                if (name == "." || name == ".." || stuck.count(entry->d_ino))
                    continue;
                if (::unlinkat(fd, name.constData(), 0) == 0)
                    continue;
                if (errno != EISDIR && errno != EPERM) {
                    complete = false;
                    continue;
                }
                if (::unlinkat(fd, name.constData(), AT_REMOVEDIR) == 0)
                    continue;
                sub = name;
                subInode = entry->d_ino;
                break;
            }
            ::closedir(dir);
        }
        if (!sub.isEmpty()) {
            // A folder without rights for its owner (a test of unreadable folders) is given
            // them back first.
            ::fchmodat(fd, sub.constData(), 0700, 0);
            const int child =
                ::openat(fd, sub.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat facts {};
            struct stat here {};
            // Another file system mounted there is not the test's to empty: it stays, and so
            // does its mount point.
            if (child < 0 || ::fstat(child, &facts) != 0 || ::fstat(fd, &here) != 0 ||
                facts.st_dev != here.st_dev) {
                if (child >= 0)
                    ::close(child);
                stuck.insert(subInode);
                complete = false;
                continue;
            }
            ::close(fd);
            fd = child;
            entered.emplace_back(sub, subInode);
            continue;
        }
        if (entered.empty())
            break;
        const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        if (parent < 0)
            return false;
        fd = parent;
        if (::unlinkat(fd, entered.back().first.constData(), AT_REMOVEDIR) != 0) {
            stuck.insert(entered.back().second);
            complete = false;
        }
        entered.pop_back();
    }
    ::close(fd);
    return complete;
}

} // namespace

bool removeTree(const QByteArray& path) {
    if (::unlink(path.constData()) == 0 || errno == ENOENT)
        return true;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool emptied = emptyFolder(fd);
    return ::rmdir(path.constData()) == 0 && emptied;
}

namespace {

class EngineIdleCheck final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override {
        // Objects the test handed to deleteLater (a view its screen dropped) go now: no event
        // loop of the test ran at their level, so they would otherwise live on, hidden, into
        // later tests and act on those tests' notifications.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Generous: only work that never ends should ever reach it, however busy the machine.
        constexpr int kLimitMs = 120000;
        if (Dispatch::waitUntilIdle(kLimitMs))
            return;
        std::fprintf(stderr, "Engine work started by %s.%s never ended\n", test.test_suite_name(),
                     test.name());
        std::abort();
    }
};

} // namespace

void installEngineIdleCheck() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new EngineIdleCheck);
}

} // namespace TestSupport
