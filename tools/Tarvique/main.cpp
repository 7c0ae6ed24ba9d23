// Tarvique: the privileged removal tool. The application starts it with administrator
// rights (through pkexec) as
//
//     Tarvique <server name> <the application's process number>
//
// and then asks it, over a private socket, to remove paths that the user may not remove.
// It serves only the process that started it, one connection in its life, and ends when
// that process ends, when its one client disconnects, or when no client came in time.
// How a request's path and identity are checked and the item removed: SafeRemoval.h.

#include "PersonAsking.h"
#include "Platform/ReadProgress.h"
#include "Removal/PrivilegedRemovalProtocol.h"
#include "SafeRemoval.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace Protocol = PrivilegedRemovalProtocol;

// A tool whose starter gave up waiting for it must not linger with root rights.
constexpr int kFirstClientTimeoutMs = 30000;
constexpr int kStarterCheckIntervalMs = 500;

enum ExitCode { ExitDone = 0, ExitUsage = 2, ExitNotStarter = 3, ExitSocket = 4 };

bool parseProcessId(const char* text, pid_t* pid) {
    if (!text || !*text)
        return false;
    long long value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + (*c - '0');
        if (value > 0x3fffffff)
            return false;
    }
    if (value <= 1)
        return false;
    *pid = pid_t(value);
    return true;
}

// A descriptor that becomes readable when the process ends; -1 where pidfd is missing, in
// which case the parent link is polled instead.
int openProcessFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

bool peerIsStarter(int fd, pid_t starter) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.pid == starter;
}

// Beside a removal under way: tells the application that it goes on (a progress notice
// whenever one of its calls answered since the last), and sees the application give the
// request up or hang up, after which nothing more is removed and what the removal claimed is
// given its name back at once, whatever the removal itself waits for. Every write to the
// client goes through write().
class Watcher {
public:
    Watcher(int client, HeldAside& hold)
        : m_client(client), m_hold(hold), m_progress(ReadProgress::Watched::ofThisThread()) {
        if (::pipe2(m_wake, O_CLOEXEC) != 0)
            m_wake[0] = m_wake[1] = -1;
        m_thread = std::thread([this] { watch(); });
    }
    ~Watcher() {
        m_done = true;
        if (m_wake[1] >= 0)
            (void)!::write(m_wake[1], "x", 1);
        m_thread.join();
        for (const int fd : m_wake)
            if (fd >= 0)
                ::close(fd);
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    bool write(const std::string& bytes) {
        std::lock_guard lock(m_writing);
        return Protocol::writeFully(m_client, bytes.data(), bytes.size());
    }
    // Set once the application gave the request up or hung up (or the channel broke).
    const std::atomic<bool>* stopped() const { return &m_stopped; }

private:
    Protocol::Progress progress() const {
        return {m_hold.seenEntries(), m_hold.removedEntries(), m_hold.freedBytes()};
    }

    void watch() {
        std::uint64_t reported = m_progress.now();
        while (!m_done) {
            pollfd fds[2] = {{m_client, POLLIN | POLLRDHUP, 0}, {m_wake[0], POLLIN, 0}};
            const int ready = ::poll(fds, m_wake[0] >= 0 ? 2 : 1, Protocol::kProgressNoticeMs);
            if (ready < 0 && errno != EINTR)
                break;
            // The application sends nothing while a request is served but its giving up:
            // anything else readable is its end (or, once the answer is out, its next
            // request, left unread for the loop that serves it).
            if (fds[0].revents != 0) {
                char byte = 0;
                bool givenUp = (fds[0].revents & POLLIN) &&
                               ::recv(m_client, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 1 &&
                               byte == Protocol::kGiveUpRequest;
                if (givenUp)
                    (void)!::recv(m_client, &byte, 1, MSG_DONTWAIT);
                m_stopped = true;
                // How far it came is told before the item is given back: giving it back may
                // wait on the very disk that stopped, and the application must not take a
                // folder that lost entries since the last notice for a whole one.
                if (givenUp && !write(Protocol::encodeProgressNotice(progress())))
                    givenUp = false;
                giveBack(givenUp);
                return;
            }
            const std::uint64_t now = m_progress.now();
            if (m_done || now == reported)
                continue;
            reported = now;
            if (!write(Protocol::encodeProgressNotice(progress()))) {
                m_stopped = true;
                giveBack(false);
                return;
            }
        }
    }

    // Gives what the removal claimed its name back, and tells the application (`tell`) how
    // far the removal came and where anything lies.
    void giveBack(bool tell) {
        const int failure = m_hold.giveBack();
        if (!tell)
            return;
        const Protocol::Progress came = progress();
        Protocol::Answer answer;
        answer.error = ECANCELED;
        answer.partly = came.removedEntries != 0;
        answer.freedBytes = came.freedBytes;
        answer.leftEntries =
            came.seenEntries > came.removedEntries ? came.seenEntries - came.removedEntries : 0;
        if (failure != 0)
            answer.leftAt = m_hold.heldAt();
        write(Protocol::encodeGivenBackNotice(answer));
    }

    int m_client;
    HeldAside& m_hold;
    const ReadProgress::Watched m_progress;
    int m_wake[2] = {-1, -1};
    std::mutex m_writing;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_stopped{false};
    std::thread m_thread;
};

// Serves one request. False when the connection is over.
bool serveRequest(int client) {
    unsigned char header[Protocol::kRequestHeaderLength];
    // The first byte may be long in coming; the rest follows at once.
    if (!Protocol::readFully(client, header, 1, -1) ||
        !Protocol::readFully(client, header + 1, sizeof(header) - 1, 5000))
        return false;
    std::uint32_t length = 0;
    char kind = 0;
    if (!Protocol::getRequestHeader(header, &length, &kind))
        return false;
    std::vector<unsigned char> bytes(length);
    if (!Protocol::readFully(client, bytes.data(), length, 5000))
        return false;
    Protocol::Answer answer;
    if (kind == Protocol::kPutBackRequest) {
        std::string path, claimed;
        answer.error = Protocol::decodePutBack(bytes.data(), bytes.size(), &path, &claimed)
                           ? SafeRemoval::putBack(path, claimed)
                           : EINVAL;
        answer.removed = answer.error == 0;
        const std::string out = Protocol::encodeAnswer(answer);
        return Protocol::writeFully(client, out.data(), out.size());
    }
    if (kind == Protocol::kFindRequest) {
        const std::optional<ScannedCopy> copy = ScannedCopy::decode(bytes.data(), bytes.size());
        answer.error = copy ? SafeRemoval::findAndPutBack(*copy, &answer.leftAt) : EINVAL;
        answer.removed = answer.error == 0;
        const std::string out = Protocol::encodeAnswer(answer);
        return Protocol::writeFully(client, out.data(), out.size());
    }
    int unreadable = EINVAL;
    Protocol::Removal removal;
    std::optional<ScannedCopy> copy;
    std::vector<ScannedCopy> keepers;
    if (Protocol::decodeRemoval(bytes.data(), bytes.size(), &removal)) {
        const auto decode = [&](std::string_view record) {
            return ScannedCopy::decode(reinterpret_cast<const unsigned char*>(record.data()),
                                       record.size(), &unreadable);
        };
        copy = decode(removal.copy);
        for (std::size_t i = 0; copy && i < removal.keepers.size(); ++i) {
            std::optional<ScannedCopy> keeper = decode(removal.keepers[i]);
            if (!keeper) {
                copy.reset();
                break;
            }
            keepers.push_back(std::move(*keeper));
        }
    }
    std::vector<unsigned char>().swap(bytes);
    if (!copy) {
        // The request came whole, so the channel is still in step: the copy is refused with
        // its reason, and the next one is served.
        answer.error = unreadable;
        const std::string out = Protocol::encodeAnswer(answer);
        return Protocol::writeFully(client, out.data(), out.size());
    }
    // The application learns the private name before the claim: should this tool end
    // half-way, or its disk stop answering at the claim, it knows where the item may lie.
    HeldAside hold;
    Watcher watcher(client, hold);
    bool told = true;
    const ClaimedRemoval::Outcome outcome = SafeRemoval::removeCopy(
        *copy,
        [&](const std::string& claimed) {
            told = watcher.write(Protocol::encodeClaimedNotice(claimed));
            return told;
        },
        removal.keptCopyNeeded ? &keepers : nullptr, watcher.stopped(), &hold);
    if (!told || watcher.stopped()->load())
        return false;
    answer.removed = outcome.result == ClaimedRemoval::Result::Removed;
    answer.error = answer.removed ? 0 : (outcome.error ? outcome.error : EIO);
    answer.locked = outcome.locked;
    answer.lastCopy = outcome.result == ClaimedRemoval::Result::LastCopy;
    answer.keptCopyNotChecked = outcome.result == ClaimedRemoval::Result::KeptCopyNotChecked;
    answer.keptCopyChanged = outcome.result == ClaimedRemoval::Result::KeptCopyChanged;
    answer.partly = !answer.removed && outcome.anythingRemoved();
    answer.freedBytes = outcome.freedBytes;
    answer.leftEntries = outcome.leftEntries;
    answer.filesLeftUnderOtherNames = outcome.filesLeftUnderOtherNames;
    answer.leftAt = outcome.leftAt;
    answer.renewed = outcome.renewed;
    if (!outcome.leftAt.empty())
        std::fprintf(stderr, "Tarvique: %s left as %s\n", copy->path.c_str(),
                     outcome.leftAt.c_str());
    return watcher.write(Protocol::encodeAnswer(answer));
}

// Milliseconds on the monotonic clock, which nothing but time moves.
std::int64_t monotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || !Protocol::isValidServerName(argv[1])) {
        std::fprintf(stderr, "usage: Tarvique <server name> <process number>\n");
        return ExitUsage;
    }
    pid_t starter = 0;
    if (!parseProcessId(argv[2], &starter)) {
        std::fprintf(stderr, "Tarvique: invalid process number\n");
        return ExitUsage;
    }
    // pkexec replaces itself with this tool, so the process that ran pkexec is the parent.
    // Serving any other process number would let a caller borrow someone else's rights.
    if (::getppid() != starter) {
        std::fprintf(stderr, "Tarvique: not started by process %d\n", int(starter));
        return ExitNotStarter;
    }
    std::signal(SIGPIPE, SIG_IGN);
    ::umask(077);

    const int starterFd = openProcessFd(starter);
    // Checked again after opening: had the starter ended in between, its number could have
    // been given to another process.
    if (::getppid() != starter)
        return ExitNotStarter;

    sockaddr_un address{};
    socklen_t addressLength = 0;
    Protocol::makeAddress(argv[1], &address, &addressLength);
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), addressLength) != 0 ||
        ::listen(server, 4) != 0) {
        std::perror("Tarvique: socket");
        return ExitSocket;
    }

    int client = -1;
    // Counted in real time: connections that are refused wake the wait up, and must not
    // shorten it (nor lengthen it).
    const std::int64_t startedMs = monotonicMs();
    for (;;) {
        pollfd fds[3];
        nfds_t count = 0;
        fds[count++] = {server, POLLIN, 0};
        const nfds_t clientIndex = count;
        if (client >= 0)
            fds[count++] = {client, POLLIN, 0};
        const nfds_t starterIndex = count;
        if (starterFd >= 0)
            fds[count++] = {starterFd, POLLIN, 0};

        const int ready = ::poll(fds, count, kStarterCheckIntervalMs);
        if (ready < 0 && errno != EINTR)
            return ExitSocket;
        if (starterFd >= 0 ? (fds[starterIndex].revents != 0) : (::getppid() != starter))
            return ExitDone;
        if (client < 0 && monotonicMs() - startedMs >= kFirstClientTimeoutMs)
            return ExitDone;
        if (ready <= 0)
            continue;

        if (fds[0].revents & POLLIN) {
            const int incoming = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
            if (incoming >= 0) {
                // The starter's user is the person whose requests it serves.
                if (client < 0 && peerIsStarter(incoming, starter) &&
                    PersonAsking::takeFrom(incoming) &&
                    Protocol::writeFully(incoming, Protocol::kGreeting,
                                         Protocol::kGreetingLength)) {
                    client = incoming;
                } else {
                    // Anyone else, or a second connection: refused without a word.
                    ::close(incoming);
                }
            }
        }
        if (client >= 0 && clientIndex < count && fds[clientIndex].fd == client &&
            fds[clientIndex].revents != 0) {
            if (!serveRequest(client))
                return ExitDone;
        }
    }
}
