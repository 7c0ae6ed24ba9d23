#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Dispatch {
class Queue;
}

namespace TestSupport {

// Spins the event loop (main-queue work, timers, queued calls) until `condition` holds or
// `timeoutMs` passes. Answers whether the condition held. Use as
// ASSERT_TRUE(TestSupport::waitFor([&] { return done; })).
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the event loop for `ms` milliseconds, for tests that must show nothing arrives.
void spinFor(int ms);

// Writes `contents` to `path` (raw bytes), creating missing parent folders. Answers success.
bool writeFile(const QByteArray& path, const QByteArray& contents);

// Runs `argv` (its first word a program found on PATH) and answers what it wrote to its
// standard output; nothing when it could not start or did not end with status 0. Started
// with posix_spawn, never QProcess: Qt starts a child with a clone that shares this process's
// memory, which under ThreadSanitizer spoils the starting thread's bookkeeping for the rest
// of the run.
std::optional<QByteArray> outputOf(const std::vector<QByteArray>& argv);

// Points the per-user folders (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME,
// XDG_STATE_HOME, XDG_RUNTIME_DIR) and the temporary folder (TMPDIR, where every QTemporaryDir
// goes) at fresh folders under one temporary folder, so no test reads or writes the real settings
// or the real Trash, and whatever a test leaves behind goes with that folder; the session bus
// points at nothing. Called by both test mains before the application object is made;
// answers the temporary folder.
QString isolateUserFolders();

// Removes `path` and everything below it by raw bytes, through descriptors relative to each
// parent folder: names that are not valid UTF-8 (which QDir cannot remove) and paths of any
// length included; symbolic links are removed, never followed. Answers whether nothing is
// left. Entries that cannot be removed are left in place, with their folders.
bool removeTree(const QByteArray& path);

// Holds a queue still: the first block put on it after the gate waits until the test opens
// the gate (at the latest when the gate goes), so blocks added meanwhile run in a known
// order, after whatever the test did. The blocked work holds only shared state, never the
// test's own objects.
class QueueGate final {
public:
    explicit QueueGate(Dispatch::Queue& queue);
    ~QueueGate();
    QueueGate(const QueueGate&) = delete;
    QueueGate& operator=(const QueueGate&) = delete;
    void open();
    // True once the queue has reached the gate and waits at it.
    bool isReached() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// What a test of this program run in a child process as another user gave.
struct ChildTest {
    // False, with `whyNot`, when no child could run as that user here.
    bool ran = false;
    QString whyNot;
    // The child program's exit status: 0 when the test passed.
    int exitCode = -1;
    // What the child wrote to its standard output and error.
    QByteArray output;
};

// Runs the disabled test `test` ("Suite.DISABLED_Name") of this test program in a child
// process as user and group 65534, with `environment` added, from a copy of the program
// every user may run. For tests of what an ordinary user may not do, which root always may:
// the tests may run as root. The child's files must be where that user can reach them.
ChildTest runTestAsNobody(const char* test,
                          const std::vector<std::pair<QByteArray, QByteArray>>& environment);

// A mount made in the child of runTestWithMounts before the test starts: `type` "bind"
// bind-mounts `source` on `target`; any other type mounts a fresh file system of that type
// ("tmpfs", "proc") on `target`.
struct ChildMount {
    QByteArray type;
    QByteArray target;
    QByteArray source;
};

// Runs the disabled test `test` of this test program in a child process with a private mount
// namespace in which `mounts` are made in order, so a test may mount where it likes without
// touching the machine's mounts. The child runs as the calling user. `ran` is false, with
// `whyNot`, where no private mount namespace can be made (an unprivileged user).
ChildTest runTestWithMounts(const char* test,
                            const std::vector<std::pair<QByteArray, QByteArray>>& environment,
                            const std::vector<ChildMount>& mounts);

// Empties the temporary per-user Trash ($XDG_DATA_HOME/Trash), so that what an earlier test
// trashed under the same name cannot stand in a later test's way. Answers success.
bool emptyUserTrash();

// Makes every test end only when the engine's queues and pools are idle, so that no work a
// test started runs into the next one; work that never ends stops the run with the test's
// name. Objects left for deletion (deleteLater) are deleted first. Called by both test mains.
void installEngineIdleCheck();

} // namespace TestSupport
