#pragma once

// Permanent removal over a real scan, by the application itself and through the privileged
// tool: the fixture the removal step's tests share.
#include "PrivilegedRemovalSupport.h"
#include "RemoverFixture.h"

#include "Platform/AuthorizationManager.h"
#include "Removal/DuplicatesRootRemover.h"
#include "Removal/NotRemovedReason.h"
#include "Results/DuplicatesManager.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace ClaimedRemovalSupport {

using Items = std::vector<std::shared_ptr<DuplicateItem>>;

inline std::int64_t modificationNs(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return -1;
    return PrivilegedRemovalSupport::nanoseconds(st.st_mtim);
}

// Spins until the folder open at `fd` has lost or gained an entry since `before` (its
// modification time moved); false after `timeoutMs`.
inline bool waitForChangeIn(int fd, std::int64_t before, int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (modificationNs(fd) != before)
            return true;
        std::this_thread::yield();
    }
    return false;
}

// The entries of a folder in the order the file system lists them (the order a check and a
// removal go through them).
inline QList<QByteArray> listed(const QByteArray& folder) {
    QList<QByteArray> names;
    DIR* dir = ::opendir(folder.constData());
    while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    if (dir)
        ::closedir(dir);
    return names;
}

// The entries of the folder open at `fd`, in the order the file system lists them.
inline QList<QByteArray> listedAt(int fd) {
    const int own = ::dup(fd);
    DIR* dir = own >= 0 ? ::fdopendir(own) : nullptr;
    if (!dir) {
        if (own >= 0)
            ::close(own);
        return {};
    }
    ::rewinddir(dir);
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

inline QList<QByteArray> claimNamesIn(const QByteArray& folder) {
    QList<QByteArray> found;
    for (const QByteArray& name : listed(folder))
        if (name.startsWith(".tarvique-claim-"))
            found.append(name);
    return found;
}

// Sets or clears the immutable attribute; false where the file system has none.
inline bool setImmutable(const QByteArray& path, bool on) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0)
        ::close(fd);
    return done;
}

enum class Way { Application, Tool };

inline std::string nameOf(const ::testing::TestParamInfo<Way>& info) {
    return info.param == Way::Application ? "ByTheApplication" : "ThroughTheTool";
}

class ClaimedRemovalFixture : public RemoverFixture, public ::testing::WithParamInterface<Way> {
public:
    // The tool of the build tree; a test run in a child (from a copy of the program in
    // another folder) is told where it lies.
    static QString toolPath() {
        return qEnvironmentVariable("SORVANTA_TEST_TOOL",
                                    QCoreApplication::applicationDirPath() + "/../app/Tarvique");
    }
    // Runs the disabled test `test` in a child with a private mount namespace of its own,
    // with the tool of this run: it must pass whole, nothing of it skipped.
    static void expectChildPasses(const std::string& test) {
        const TestSupport::ChildTest child = TestSupport::runTestWithMounts(
            test.c_str(), {{"SORVANTA_TEST_TOOL", QFile::encodeName(toolPath())}}, {});
        if (!child.ran)
            GTEST_SKIP() << child.whyNot.toStdString();
        EXPECT_EQ(child.exitCode, 0) << child.output.constData();
        EXPECT_FALSE(child.output.contains("[  SKIPPED ]")) << child.output.constData();
    }

protected:
    static void SetUpTestSuite() {
        RemoverFixture::SetUpTestSuite();
        AuthorizationManager::GetInstance().setLauncher({});
    }
    void TearDown() override { DuplicatesManager::sharedManager().setDuplicateContainer(nullptr); }

    // A real scan of the whole temporary folder. `settle`: wait until what was just written
    // is older than the file clock's tick, as after any real scan.
    void realScan(bool settle = true) {
        m_container = scanRoot(settle);
        ASSERT_TRUE(m_container);
    }
    // Selects the copies and remembers each group's content for the check after the run.
    Items choose(const QList<QByteArray>& relatives) {
        Items items;
        for (const QByteArray& relative : relatives) {
            const auto copy = item(relative);
            EXPECT_TRUE(copy) << relative.constData();
            if (!copy)
                continue;
            rememberGroupContents(QString::fromUtf8(relative), path(relative));
            select(copy);
            items.push_back(copy);
        }
        return items;
    }
    // Runs a permanent removal of `items`, the application's own or (refused to it)
    // through the real tool.
    std::shared_ptr<DuplicatesRemover> removePermanently(const Items& items) {
        if (GetParam() == Way::Tool)
            m_files.refuseRemovalPrefix = m_root + "/";
        auto remover = DuplicatesRemover::create(m_files, &m_tool);
        m_listener = std::make_shared<RecordingListener>();
        run(remover, items, m_listener, false, false);
        if (GetParam() == Way::Tool) {
            EXPECT_GT(m_tool.toolProcessId(), 0) << "the tool did the removal";
        }
        return remover;
    }
    static const NotRemovedInfo* infoOf(const DuplicatesRemover& remover, const QByteArray& path) {
        static std::vector<NotRemovedInfo> kept;
        kept = remover.getNotRemovedInfo().value_or(std::vector<NotRemovedInfo>());
        for (const NotRemovedInfo& info : kept)
            if (info.path == path)
                return &info;
        return nullptr;
    }
    static QByteArray readAll(const QByteArray& path) {
        QFile file(QFile::decodeName(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    void writeFolder(const QByteArray& relative, int files, const QByteArray& stem) {
        for (int i = 0; i < files; ++i)
            write(relative + "/f" + QByteArray::number(i), stem + QByteArray::number(i));
    }

    RecordingFileManager m_files;
    DuplicatesRootRemover m_tool{toolPath()};
    std::shared_ptr<RecordingListener> m_listener;
};

// The tool this process started (a child named Tarvique, not yet ended); 0 when none runs.
inline pid_t runningTool() {
    QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (line.contains("(Tarvique)") && fields.size() > 1 && fields[0] != "Z" &&
            fields[1].toInt() == ::getpid())
            return pid;
    }
    return 0;
}

} // namespace ClaimedRemovalSupport
