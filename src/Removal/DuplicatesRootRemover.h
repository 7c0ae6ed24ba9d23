#pragma once

#include "Removal/PrivilegedRemovalProtocol.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct ScannedCopy;

// Removes paths with administrator rights through the privileged tool "Tarvique" (see
// PrivilegedRemovalProtocol.h for the channel). The tool is started through the
// AuthorizationManager with two arguments, a server name made up for that launch and this
// process's number, and is then reused for every later path as long as it answers. Only
// when it no longer answers is a new one started, under a new name.
//
// Calls block: starting the tool may wait for the administrator password and then up to
// about 5 s for the tool to answer, and each removal waits for the tool's answer. They come
// from the remover's serial queues; every call is serialised.
class DuplicatesRootRemover final {
public:
    // The process-wide remover, with the tool of toolPathForApplicationFolder().
    static DuplicatesRootRemover& GetInstance();
    static QString defaultToolPath();
    // Where the tool of an application whose executable lies in |folder| is: installed, in
    // the libexec folder of the application's own prefix (the path the polkit action
    // names); in the build tree, beside the executable. The installed place when neither
    // holds one.
    static QString toolPathForApplicationFolder(const QString& folder);

    explicit DuplicatesRootRemover(QString toolPath = defaultToolPath());
    // Closes the connection, which ends the tool, and collects it if it ends soon.
    ~DuplicatesRootRemover();
    DuplicatesRootRemover(const DuplicatesRootRemover&) = delete;
    DuplicatesRootRemover& operator=(const DuplicatesRootRemover&) = delete;

    // True when the tool reports that it removed the path. The tool removes only the copy
    // `copy` describes, as the scan saw it, running the same re-check as the application
    // (ScannedCopy) to the end; anything else found at the path is refused. `copy`'s own
    // path is not used: `path` is the one removed. `keepers`, when given, are the copies of
    // its group that stay, in the order to look at them: one must still stand when the tool
    // has claimed the copy (those that do not fit the request are left out, the first
    // always sent).
    // `stop`, once set (by another thread), keeps the request from being sent, or gives it up
    // at once when it is under way (as one whose disk stopped answering: lastReport() says
    // notAnswering).
    bool removeFileAtPath(const QByteArray& path, const ScannedCopy& copy,
                          const std::vector<const ScannedCopy*>* keepers = nullptr,
                          const std::atomic<bool>* stop = nullptr);
    bool removeAsRootFileAtPath(const QByteArray& path, const ScannedCopy& copy,
                                const std::vector<const ScannedCopy*>* keepers = nullptr,
                                const std::atomic<bool>* stop = nullptr);

    // Gives the item a tool claimed as `claimedName` in the folder of `path` its name back,
    // after that tool ended half-way and this process may not rename it itself. True when
    // the name is back; starts a tool when none runs.
    bool putBackClaimedItem(const QByteArray& path, const std::string& claimedName);
    // Gives the copy `copy` describes (at `path`) its name back after a tool that claimed it
    // ended before it told under which private name: the tool looks for it in the copy's
    // folder by its device, inode and kind. True when the name is back; lastReport() then
    // says why not (ENOENT: no private name holds it; `leftAt`: where it lies, its name
    // taken). Starts a tool when none runs.
    bool findAndPutBackClaim(const QByteArray& path, const ScannedCopy& copy);

    // How long a removal request may go without a sign of progress from the tool (a call of
    // it that answered) before its disk counts as not answering; 15 s unless set. The tool
    // tells of progress at most a second after it came, so a request is given up only once
    // that second passed too. The calling thread wakes up every little while meanwhile: the
    // tool's notices are the request's answers, and this bound decides, not the thread's own.
    void setNoAnswerTimeout(std::chrono::milliseconds timeout);

    // "com.velquor.duplicates.cleaner." and a random number from 100000 to 999998.
    static QString generateRootRemoverServerName();

    QString serverName() const;
    // The process number of the running tool, 0 when none was started or it was given up.
    pid_t toolProcessId() const;
    // The errno value of the tool's last refusal or failure (0 after a success).
    int lastToolError() const;

    // What the last request came to.
    struct Report {
        bool asked = false; // the request reached a running tool
        // No step of the request answered for the time setNoAnswerTimeout() gives (its disk
        // stopped answering): the tool was given up, and removes nothing more.
        bool notAnswering = false;
        // The tool ended before it answered: it may have claimed the item without telling
        // (it ended between its claim and its notice), removed some of it, or all.
        bool interrupted = false;
        // The private name in the item's own folder that the tool claimed the item as (empty
        // when it claimed nothing): where what is left lies after an interrupted request.
        std::string claimedName;
        PrivilegedRemovalProtocol::Answer answer; // whole only when asked and not interrupted
        // How far the removal came, as its last progress notice said.
        PrivilegedRemovalProtocol::Progress progress;
        // Not answering: the tool, told to give the request up, said that what it claimed is
        // back under its name, or where it lies (`givenBack`).
        bool givenBackTold = false;
        PrivilegedRemovalProtocol::Answer givenBack;
    };
    Report lastReport() const;

private:
    int getRootRemover();
    int getConnectedRootRemover();
    int createNewRootRemover();
    void dropConnection();
    void collectEndedTools();
    void giveUpTool();
    // Sends a request of `kind` with `body` and reads the one answer it gets, nothing before
    // it (a put-back or a find). True when the tool says it did it. The lock is held.
    bool askOnce(char kind, const std::string& body);
    // A removal request whose disk stopped answering: tells the tool to give it up and waits
    // a while for it to say what it gave back. True when the removal's own answer came in
    // the meantime (`first` then holds its first byte). The lock is held.
    bool giveUpRequest(int fd, unsigned char* first);

    mutable std::mutex m_mutex;
    QString m_toolPath;
    QString m_sRootRemoverServerName;
    int m_nMaxTimeWait = 5;
    std::chrono::milliseconds m_noAnswerTimeout{15000};
    int m_connection = -1;
    pid_t m_toolPid = 0;
    int m_lastToolError = 0;
    Report m_lastReport;
    // Tools started earlier that have not been collected yet. Only these processes are
    // ever waited for, and never blockingly, so no other child is taken away from Qt.
    QList<pid_t> m_endedTools;
};
