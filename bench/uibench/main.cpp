// uibench: how the interface keeps up with the engine and with large results.
//
//   uibench scan DIR
//   uibench results [--copies N] [--groups N]
//   uibench idle [--seconds N]
//
// Each subcommand lives in its own file (ScanBench.cpp, ResultsBench.cpp, ...) and says
// there what it measures. Everything runs on Qt's offscreen platform (idle: on a real X
// server) with the settings in a temporary home, so the user's own are never touched.
// UIBENCH_FIGURE="name" runs only that one of the results figures of other files ("a,b":
// those, in their usual order, to see what one leaves behind for the next).
// UIBENCH_STAMPS=1 adds to each figure the CLOCK_MONOTONIC second it ended at, the clock
// `perf record -k CLOCK_MONOTONIC` stamps its samples with, to cut a profile by figure.
#include "UiBench.h"

#include "Platform/Dispatch.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

namespace {

struct Entry {
    const char* usage;
    UiBench::Run run = nullptr;
    UiBench::AppRun appRun = nullptr;
};

std::map<std::string, Entry>& commands() {
    static std::map<std::string, Entry> all;
    return all;
}

std::map<std::string, UiBench::FigureRun>& resultsFigures() {
    static std::map<std::string, UiBench::FigureRun> all;
    return all;
}

// With UIBENCH_TRACE set, every event that keeps the main thread for more than 15 ms is
// named on standard error, so a stall can be traced to its receiver.
class TracingApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (!m_trace)
            return QApplication::notify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const int type = event->type();
        // Named before: the event may delete its receiver (a deferred delete does).
        const char* name = receiver->metaObject()->className();
        const bool result = QApplication::notify(receiver, event);
        if (timer.elapsed() > 15)
            std::fprintf(stderr, "event %d to %s took %lld ms\n", type, name,
                         static_cast<long long>(timer.elapsed()));
        return result;
    }

private:
    bool m_trace = qEnvironmentVariableIsSet("UIBENCH_TRACE");
};

int usage() {
    for (const auto& [name, entry] : commands())
        std::fprintf(stderr, "usage: uibench %s %s\n", name.c_str(), entry.usage);
    return 2;
}

} // namespace

namespace UiBench {

Command::Command(const char* name, const char* usage, Run run) {
    commands()[name] = Entry{usage, run, nullptr};
}

AppCommand::AppCommand(const char* name, const char* usage, AppRun run) {
    commands()[name] = Entry{usage, nullptr, run};
}

ResultsFigure::ResultsFigure(const char* name, FigureRun run) {
    resultsFigures()[name] = run;
}

bool runResultsFigures() {
    bool ok = true;
    // UIBENCH_FIGURE names the figures to run, for measuring them alone.
    const QList<QByteArray> only = qgetenv("UIBENCH_FIGURE").split(',');
    for (const auto& [name, run] : resultsFigures()) {
        if (only != QList<QByteArray>{QByteArray()} && !only.contains(QByteArray(name.c_str())))
            continue;
        // Each figure starts on a quiet process: work the last one left on the threads (a
        // computation over its result, that result being freed) is not charged to the next.
        Dispatch::waitUntilIdle(60000);
        settle(nullptr);
        ok = run() && ok;
    }
    return ok;
}

void printFigure(const char* name, qint64 ms) {
    static const bool stamps = std::getenv("UIBENCH_STAMPS") != nullptr;
    if (stamps) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("%s: %lld ms (ended at %lld.%06ld)\n", name, static_cast<long long>(ms),
                    static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
    } else {
        std::printf("%s: %lld ms\n", name, static_cast<long long>(ms));
    }
    std::fflush(stdout);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QTimer tick;
    tick.start(50);
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void settle(QWidget* window) {
    // Queued calls post further calls (a notification queues a refresh, which queues
    // another); a few rounds take them all.
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (window)
        window->repaint();
}

qint64 numberOption(const QStringList& args, const QString& name, qint64 fallback, bool& ok) {
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return fallback;
    bool parsed = false;
    const qint64 value = at + 1 < args.size() ? args.at(at + 1).toLongLong(&parsed) : 0;
    if (!parsed || value <= 0)
        ok = false;
    return value;
}

} // namespace UiBench

int main(int argc, char** argv) {
    if (argc < 2 || !commands().count(argv[1]))
        return usage();
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());
    const Entry& entry = commands().at(argv[1]);
    if (entry.appRun) {
        QStringList args;
        for (int i = 2; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        const int result = entry.appRun(args, argc, argv);
        return result == 2 ? usage() : result;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TracingApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velquor"));
    QApplication::setApplicationName(QStringLiteral("Sorvanta"));
    QStringList args = QCoreApplication::arguments().mid(2);
    const int result = entry.run(args);
    return result == 2 ? usage() : result;
}
