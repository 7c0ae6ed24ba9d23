#include "Removal/DuplicatesRootRemover.h"

#include "Platform/AuthorizationManager.h"
#include "Platform/ReadProgress.h"
#include "Removal/PrivilegedRemovalProtocol.h"
#include "Removal/ScannedCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace Protocol = PrivilegedRemovalProtocol;

namespace {

constexpr int kGreetingTimeoutMs = 1000;
constexpr int kPollStepMs = 100;
// How long a wait for the tool's next notice lasts before the thread looks at the time.
constexpr std::int64_t kListenSliceMs = 100;

// The process that owns the listening end of a connected socket.
pid_t peerProcess(int fd) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return 0;
    return credentials.pid;
}

} // namespace

DuplicatesRootRemover& DuplicatesRootRemover::GetInstance() {
    static DuplicatesRootRemover remover;
    return remover;
}

QString DuplicatesRootRemover::defaultToolPath() {
    return toolPathForApplicationFolder(QCoreApplication::applicationDirPath());
}

QString DuplicatesRootRemover::toolPathForApplicationFolder(const QString& folder) {
    // A clean path: pkexec matches the polkit action by the exact path it is given.
    const QString installed =
        QDir::cleanPath(folder + QStringLiteral("/" SORVANTA_TOOL_FROM_BINDIR "/Tarvique"));
    const QString beside = QDir::cleanPath(folder + QStringLiteral("/Tarvique"));
    for (const QString& path : {installed, beside})
        if (QFileInfo(path).isExecutable() && QFileInfo(path).isFile())
            return path;
    return installed;
}

DuplicatesRootRemover::DuplicatesRootRemover(QString toolPath)
    : m_toolPath(std::move(toolPath)), m_sRootRemoverServerName(generateRootRemoverServerName()) {}

DuplicatesRootRemover::~DuplicatesRootRemover() {
    std::lock_guard lock(m_mutex);
    dropConnection();
    if (m_toolPid > 0)
        m_endedTools.append(m_toolPid);
    // The tool ends as soon as its connection is gone; give it a moment to be collected.
    for (int i = 0; i < 20 && !m_endedTools.isEmpty(); ++i) {
        collectEndedTools();
        if (!m_endedTools.isEmpty())
            QThread::msleep(10);
    }
}

QString DuplicatesRootRemover::generateRootRemoverServerName() {
    const quint32 number = QRandomGenerator::system()->generate() % 899999 + 100000;
    return QStringLiteral("%1.%2").arg(QLatin1String(Protocol::kServerNamePrefix)).arg(number);
}

QString DuplicatesRootRemover::serverName() const {
    std::lock_guard lock(m_mutex);
    return m_sRootRemoverServerName;
}

pid_t DuplicatesRootRemover::toolProcessId() const {
    std::lock_guard lock(m_mutex);
    return m_toolPid;
}

void DuplicatesRootRemover::setNoAnswerTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(m_mutex);
    m_noAnswerTimeout = timeout;
}

int DuplicatesRootRemover::lastToolError() const {
    std::lock_guard lock(m_mutex);
    return m_lastToolError;
}

DuplicatesRootRemover::Report DuplicatesRootRemover::lastReport() const {
    std::lock_guard lock(m_mutex);
    return m_lastReport;
}

bool DuplicatesRootRemover::removeFileAtPath(const QByteArray& path, const ScannedCopy& copy,
                                             const std::vector<const ScannedCopy*>* keepers,
                                             const std::atomic<bool>* stop) {
    return removeAsRootFileAtPath(path, copy, keepers, stop);
}

bool DuplicatesRootRemover::removeAsRootFileAtPath(const QByteArray& path, const ScannedCopy& copy,
                                                   const std::vector<const ScannedCopy*>* keepers,
                                                   const std::atomic<bool>* stop) {
    const auto stopped = [stop] { return stop && stop->load(); };
    std::lock_guard lock(m_mutex);
    m_lastReport = {};
    ScannedCopy request = copy;
    request.path.assign(path.constData(), std::size_t(path.size()));
    const std::string encoded = request.encode();
    std::vector<std::string> records;
    std::size_t size = encoded.size() + 16;
    for (std::size_t i = 0; keepers && i < keepers->size(); ++i) {
        std::string record = (*keepers)[i]->encode();
        size += record.size() + 4;
        if (i > 0 && size > Protocol::kMaxCopyLength)
            break;
        records.push_back(std::move(record));
    }
    const std::string body = Protocol::encodeRemoval(encoded, keepers != nullptr, records);
    if (path.isEmpty() || body.size() > Protocol::kMaxCopyLength)
        return false;
    const int fd = getRootRemover();
    // Reaching the tool may have waited (its start, the password): stopped meanwhile, the
    // request is not sent.
    if (fd < 0 || stopped())
        return false;
    unsigned char header[Protocol::kRequestHeaderLength];
    Protocol::putRequestHeader(header, std::uint32_t(body.size()));
    if (!Protocol::writeFully(fd, header, sizeof(header)) ||
        !Protocol::writeFully(fd, body.data(), body.size())) {
        dropConnection();
        return false;
    }
    m_lastReport.asked = true;
    // A large folder may take the tool a while: it says it goes on as long as its calls
    // answer. Its notice of a claim comes first, then its answer. A tool whose disk stopped
    // answering says nothing more: it is given up.
    using Clock = std::chrono::steady_clock;
    const auto bound = m_noAnswerTimeout + std::chrono::milliseconds(Protocol::kProgressNoticeMs);
    auto lastHeard = Clock::now();
    unsigned char first = 0;
    bool whole = false;
    for (;;) {
        const auto waited = Clock::now() - lastHeard;
        // Given up from outside, the request is given up at once, as one whose disk stopped.
        if (waited >= bound || stopped()) {
            m_lastReport.notAnswering = true;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(bound - waited);
        const int ready = Protocol::waitReadable(
            fd, int(std::min<std::int64_t>(kListenSliceMs, left.count() + 1)));
        if (ready == 0)
            continue;
        if (ready < 0 || !Protocol::readFully(fd, &first, 1, 0))
            break;
        lastHeard = Clock::now();
        if (first == static_cast<unsigned char>(Protocol::kProgressNotice)) {
            if (!Protocol::readProgressAfter(fd, &m_lastReport.progress, 1000))
                break;
            ReadProgress::note();
            continue;
        }
        if (first == static_cast<unsigned char>(Protocol::kClaimedNotice)) {
            if (!Protocol::readText(fd, &m_lastReport.claimedName, 1000))
                break;
            ReadProgress::note();
            continue;
        }
        whole = true;
        break;
    }
    if (m_lastReport.notAnswering && giveUpRequest(fd, &first)) {
        // It answered after all, as it was told to give up.
        m_lastReport.notAnswering = false;
        whole = true;
    }
    if (m_lastReport.notAnswering) {
        // Given up, but left to end on its own: it removes nothing more, and has given what it
        // claimed its name back (or said where it lies) unless its disk keeps it from that.
        dropConnection();
        if (m_toolPid > 0)
            m_endedTools.append(m_toolPid);
        m_toolPid = 0;
        collectEndedTools();
        return false;
    }
    if (!whole || !Protocol::readAnswerAfter(fd, first, &m_lastReport.answer, 1000)) {
        // Never a success: whatever the tool claimed and left is the caller's to find, by
        // the name it told or, when it ended before telling, by the copy's identity.
        m_lastReport.interrupted = true;
        m_lastReport.answer = {};
        dropConnection();
        return false;
    }
    m_lastToolError = m_lastReport.answer.error;
    return m_lastReport.answer.removed;
}

bool DuplicatesRootRemover::giveUpRequest(int fd, unsigned char* first) {
    const char giveUp = Protocol::kGiveUpRequest;
    if (!Protocol::writeFully(fd, &giveUp, 1))
        return false;
    // Its watcher answers at once unless the item's own disk keeps it from giving it back.
    const int waitMs = int(m_noAnswerTimeout.count());
    for (;;) {
        if (!Protocol::readFully(fd, first, 1, waitMs))
            return false;
        if (*first == static_cast<unsigned char>(Protocol::kProgressNotice)) {
            if (!Protocol::readProgressAfter(fd, &m_lastReport.progress, waitMs))
                return false;
        } else if (*first == static_cast<unsigned char>(Protocol::kClaimedNotice)) {
            if (!Protocol::readText(fd, &m_lastReport.claimedName, waitMs))
                return false;
        } else if (*first == static_cast<unsigned char>(Protocol::kGivenBackNotice)) {
            m_lastReport.givenBackTold =
                Protocol::readAnswerAfter(fd, *first, &m_lastReport.givenBack, waitMs, true);
            return false;
        } else {
            return true;
        }
    }
}

bool DuplicatesRootRemover::putBackClaimedItem(const QByteArray& path,
                                               const std::string& claimedName) {
    std::lock_guard lock(m_mutex);
    m_lastReport = {};
    const std::string body = Protocol::encodePutBack(path.toStdString(), claimedName);
    return askOnce(Protocol::kPutBackRequest, body);
}

bool DuplicatesRootRemover::findAndPutBackClaim(const QByteArray& path, const ScannedCopy& copy) {
    std::lock_guard lock(m_mutex);
    m_lastReport = {};
    ScannedCopy request = copy;
    request.path.assign(path.constData(), std::size_t(path.size()));
    request.entries.clear();
    const std::string body = request.encode();
    return askOnce(Protocol::kFindRequest, body);
}

bool DuplicatesRootRemover::askOnce(char kind, const std::string& body) {
    const int fd = getRootRemover();
    if (fd < 0)
        return false;
    unsigned char header[Protocol::kRequestHeaderLength];
    Protocol::putRequestHeader(header, std::uint32_t(body.size()), kind);
    unsigned char first = 0;
    if (!Protocol::writeFully(fd, header, sizeof(header)) ||
        !Protocol::writeFully(fd, body.data(), body.size()) ||
        !Protocol::readFully(fd, &first, 1, -1) ||
        !Protocol::readAnswerAfter(fd, first, &m_lastReport.answer, -1)) {
        dropConnection();
        return false;
    }
    m_lastReport.asked = true;
    m_lastToolError = m_lastReport.answer.error;
    return m_lastReport.answer.removed;
}

int DuplicatesRootRemover::getRootRemover() {
    const int connected = getConnectedRootRemover();
    if (connected >= 0)
        return connected;
    return createNewRootRemover();
}

int DuplicatesRootRemover::getConnectedRootRemover() {
    if (m_connection >= 0) {
        // Between requests the tool sends nothing: anything readable is its end.
        pollfd pfd{m_connection, POLLIN, 0};
        if (::poll(&pfd, 1, 0) == 0)
            return m_connection;
        dropConnection();
        giveUpTool();
        return -1;
    }
    if (m_toolPid <= 0)
        return -1;
    sockaddr_un address{};
    socklen_t length = 0;
    if (!Protocol::makeAddress(m_sRootRemoverServerName.toStdString(), &address, &length))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    char greeting[Protocol::kGreetingLength];
    // Only the process we launched may answer under the name; anything else is a squatter.
    // Waited for in short slices, as the tool's answers are (the thread goes on meanwhile).
    const auto greeted = [&] {
        for (std::int64_t waited = 0;
             waited < kGreetingTimeoutMs && Protocol::waitReadable(fd, int(kListenSliceMs)) == 0;
             waited += kListenSliceMs) {
        }
        return Protocol::readFully(fd, greeting, sizeof(greeting), int(kListenSliceMs));
    };
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        peerProcess(fd) != m_toolPid || !greeted() ||
        std::memcmp(greeting, Protocol::kGreeting, sizeof(greeting)) != 0) {
        ::close(fd);
        return -1;
    }
    m_connection = fd;
    return m_connection;
}

int DuplicatesRootRemover::createNewRootRemover() {
    giveUpTool();
    collectEndedTools();
    m_sRootRemoverServerName = generateRootRemoverServerName();
    const QStringList args{m_sRootRemoverServerName, QStringLiteral("%1").arg(::getpid())};
    pid_t pid = 0;
    if (!AuthorizationManager::GetInstance().executeCommandWithArgsAndType(m_toolPath, args, 0,
                                                                           &pid))
        return -1;
    m_toolPid = pid;
    double waited = 0.0;
    for (;;) {
        const int fd = getConnectedRootRemover();
        if (fd >= 0)
            return fd;
        int status = 0;
        if (::waitpid(m_toolPid, &status, WNOHANG) == m_toolPid) {
            // The tool ended without answering: no point in waiting out the rest.
            m_toolPid = 0;
            return -1;
        }
        QThread::msleep(kPollStepMs);
        // Waiting for the tool to start (the password asked for) is no disk that stopped.
        ReadProgress::note();
        waited += 0.1;
        if (!(waited < double(m_nMaxTimeWait)))
            break;
    }
    giveUpTool();
    return -1;
}

void DuplicatesRootRemover::dropConnection() {
    if (m_connection >= 0)
        ::close(m_connection);
    m_connection = -1;
}

// Stops waiting for the current tool. One that never answered is asked to end (which
// fails harmlessly when it runs as root); it is collected once it has ended.
void DuplicatesRootRemover::giveUpTool() {
    if (m_toolPid <= 0)
        return;
    if (m_connection < 0 && m_toolPid > 0)
        ::kill(m_toolPid, SIGTERM);
    dropConnection();
    m_endedTools.append(m_toolPid);
    m_toolPid = 0;
    collectEndedTools();
}

void DuplicatesRootRemover::collectEndedTools() {
    for (qsizetype i = m_endedTools.size() - 1; i >= 0; --i) {
        int status = 0;
        const pid_t result = ::waitpid(m_endedTools[i], &status, WNOHANG);
        if (result == m_endedTools[i] || (result < 0 && errno == ECHILD))
            m_endedTools.removeAt(i);
    }
}
