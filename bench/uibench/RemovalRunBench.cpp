// uibench removal DIR
//
// A large removal in the real application, as a user makes it: runs the application (on the
// offscreen platform unless DISPLAY is set), scans DIR, shows All Files, selects any copies
// (Select > Select Any Copies: every copy but one of each group), opens the review panel
// from the bottom bar, presses Remove (to the Trash of the bench's own temporary home), waits
// for the congratulations screen, then asks for a rescan from there. Made for the tree of
// `python3 bench/dupscan/make_tree.py DIR --profile scale` (a million files, 100,000 copies
// to remove). Prints:
//   results: peak, resident           the process's high-water mark from its start to the
//                                     results screen (the scan's own peak included), and
//                                     what it holds there
//   selected                          what it holds with the copies selected
//   answer: open review panel         the bottom bar's command to the panel slid in and
//                                     listing every copy (in the order of UIBENCH_SORT, a
//                                     sort type 0 to 6, when set; by size otherwise)
//   answer: removal run               Remove to the congratulations screen
//   removal run: peak                 the high-water mark from the press of Remove (reset
//                                     there) to the end, against the results' peak, and
//                                     when in the run the highest resident size was seen
//   after the run                     what it holds 3 s and 10 s after the end
//   answer: rescan from the congratulations screen
//                                     the rescan's request to its scan started (the old
//                                     result let go on the way)
// With UIBENCH_REVIEW_ORDERS=1 the bench ends after the panel's opening, without a removal,
// and measures instead each order the panel offers, chosen in turn from its sort menu (each
// type, then Ascending for it):
//   answer: review panel by Type, largest first ...
// Each answer is the longest time the main thread's event loop did not turn (StallWatch.h:
// with the main thread's own processor time in it, and how long the host held the whole
// machine meanwhile). Every step runs from the application's own event loop, as a user's
// command does, so what the window lets go of later (deferred deletes, queued work) goes as
// it does for the user. The bench stops the rescan, and at the end puts every copy back
// from the Trash where it was, so that DIR can be measured again.
#include "ProcessMemory.h"
#include "StallWatch.h"
#include "UiBench.h"

#include "Browser/Frame/DuplicateBottombarVC.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/GroupList/FileListVC.h"
#include "Browser/Review/RemovalSession.h"
#include "Browser/Review/SelectedFilesVC.h"
#include "Categories/Settings.h"
#include "Platform/UserDefaults.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesManager.h"
#include "Scanner/FoldersScanner.h"
#include "Screens/CongratulationsVC.h"
#include "Shell/AppDelegate.h"
#include "Shell/ApplicationMain.h"
#include "Shell/WindowController.h"
#include "Toolkit/MenuCommand.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kPollMs = 5;

// One step of the road: |action| runs from the event loop, then the loop runs until |done|
// holds and |afterMs| more; |finished| gets the time until done. A measured step prints its
// answer figures.
struct Step {
    Step(const char* name, std::function<void()> action, std::function<bool()> done, int afterMs,
         int timeoutMs = 600000, std::function<void(qint64 doneMs)> finished = {})
        : name(name), action(std::move(action)), done(std::move(done)), afterMs(afterMs),
          timeoutMs(timeoutMs), finished(std::move(finished)) {}

    const char* name = nullptr; // null: not measured
    std::function<void()> action;
    std::function<bool()> done;
    int afterMs = 0;
    int timeoutMs = 600000;
    std::function<void(qint64 doneMs)> finished;
};

// Runs the steps one after the other from the application's event loop, never from a loop
// of its own; ends the application with 1 when a step does not finish in time, 0 after the
// last.
class Road {
public:
    explicit Road(std::vector<Step> steps) : m_steps(std::move(steps)) {
        m_poll.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
    }

    void start() {
        QTimer::singleShot(0, [this] { begin(); });
    }

private:
    void begin() {
        if (m_next >= m_steps.size()) {
            QCoreApplication::exit(0);
            return;
        }
        const Step& step = m_steps[m_next];
        m_watch = std::make_unique<UiBench::StallWatch>();
        if (step.name)
            m_watch->start();
        m_clock.start();
        m_doneAt = -1;
        if (step.action)
            step.action();
        if (step.name)
            m_watch->note();
        m_poll.start(kPollMs);
    }

    void poll() {
        const Step& step = m_steps[m_next];
        const qint64 now = m_clock.elapsed();
        if (m_doneAt < 0 && (!step.done || step.done()))
            m_doneAt = now;
        if (m_doneAt < 0 && now > step.timeoutMs) {
            std::fprintf(stderr, "uibench: step %zu did not finish in time\n", m_next);
            m_poll.stop();
            QCoreApplication::exit(1);
            return;
        }
        if (m_doneAt < 0 || now < m_doneAt + step.afterMs)
            return;
        m_poll.stop();
        m_watch->stop();
        if (step.name)
            m_watch->print(step.name, m_doneAt);
        if (step.finished)
            step.finished(m_doneAt);
        std::fprintf(stderr, "uibench: step %zu took %lld ms\n", m_next,
                     static_cast<long long>(m_clock.elapsed()));
        ++m_next;
        QTimer::singleShot(0, [this] { begin(); });
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    QTimer m_poll;
    QElapsedTimer m_clock;
    qint64 m_doneAt = -1;
    std::unique_ptr<UiBench::StallWatch> m_watch;
};

// Puts every item of the Trash under |dataHome| back at the path its record names; answers
// how many went back.
std::size_t restoreFromTrash(const QString& dataHome) {
    const QDir info(dataHome + QStringLiteral("/Trash/info"));
    const QString files = dataHome + QStringLiteral("/Trash/files/");
    std::size_t restored = 0;
    for (const QString& record : info.entryList({QStringLiteral("*.trashinfo")}, QDir::Files)) {
        QFile file(info.filePath(record));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray path;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("Path="))
                path = QByteArray::fromPercentEncoding(line.mid(5));
        const QString name = record.left(record.size() - int(std::strlen(".trashinfo")));
        if (!path.isEmpty() &&
            ::rename(QFile::encodeName(files + name).constData(), path.constData()) == 0) {
            ++restored;
            file.remove();
        }
    }
    return restored;
}

std::uint64_t copiesIn(const DuplicatesContainer& container) {
    std::uint64_t copies = 0;
    for (const auto& group : container.getAllFilesGroups())
        copies += group->getTotalCount();
    return copies;
}

// The panel's orders chosen one after the other from its sort menu, as the user does: each
// type by its menu entry (largest first, lowest type, A to Z, selected first: the direction
// the panel had), then Ascending, which turns it round. Each answer is measured.
template <typename Screen>
void addReviewOrderSteps(std::vector<Step>& steps, Screen screen) {
    struct Order {
        const char* name;
        void (SelectedFilesVC::*entry)();
        int type; // -1: Ascending
    };
    static const Order kOrders[] = {
        {"answer: review panel by Type", &SelectedFilesVC::sortByTypePressed,
         Settings::SortTypeType},
        {"answer: review panel by Type, ascending", &SelectedFilesVC::sortAscendingPressed, -1},
        {"answer: review panel by Name", &SelectedFilesVC::sortByNamePressed,
         Settings::SortTypeName},
        {"answer: review panel by Name, ascending", &SelectedFilesVC::sortAscendingPressed, -1},
        {"answer: review panel by Selected", &SelectedFilesVC::sortBySelectedPressed,
         Settings::SortTypeSelected},
        {"answer: review panel by Selected, ascending", &SelectedFilesVC::sortAscendingPressed, -1},
        {"answer: review panel by Path", &SelectedFilesVC::sortByPathPressed,
         Settings::SortTypePath},
        {"answer: review panel by Path, ascending", &SelectedFilesVC::sortAscendingPressed, -1},
        {"answer: review panel by Size", &SelectedFilesVC::sortBySizePressed,
         Settings::SortTypeSize},
        {"answer: review panel by Size, ascending", &SelectedFilesVC::sortAscendingPressed, -1},
    };
    for (const Order& order : kOrders) {
        steps.emplace_back(Step{order.name,
                                [screen, order] {
                                    // A type's entry gives it largest first (the type chosen
                                    // again would turn it round instead).
                                    if (order.type >= 0) {
                                        if (Settings::sortType() == order.type)
                                            Settings::setSortType(Settings::SortType(
                                                (order.type + 1) % (Settings::SortTypePath + 1)));
                                        Settings::setSortDirection(
                                            Settings::SortDirectionDescending);
                                    }
                                    (screen()->selectedFilesVC()->*order.entry)();
                                },
                                {},
                                500});
    }
}

int run(const QStringList& args, int argc, char** argv) {
    if (args.size() != 1)
        return 2;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString tree = args.front();
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    int exitCode = 1;
    QElapsedTimer wall;
    wall.start();

    const int status = ApplicationMain::run(argc, argv, [&](AppDelegate& delegate) {
        Settings::setShowOverlayOverviewScreen(false);
        Settings::setShowOverlayCategoryScreen(false);
        Settings::setShowOverlaySimilarsScreen(false);
        Settings::setShowRestartScanMessage(false);
        Settings::setMoveCleanedDuplicatesToTheTrashCan(true);
        Settings::setRemoveEmptyFolders(false);
        Settings::setSortType(Settings::SortType(qEnvironmentVariableIntValue("UIBENCH_SORT")));
        // The promotion panel stays away: it is nobody's share of these figures.
        UserDefaults::standardUserDefaults().setObject(
            QStringLiteral("ZEMBROOK_DIALOG_DATA:next_show_date"),
            QDateTime::currentDateTime().addYears(1));
        WindowController* window = delegate.getMainWindow();
        const auto screen = [window] { return window->selectDuplicatesController(); };
        const auto container = [] {
            return DuplicatesManager::sharedManager().duplicateContainer();
        };
        auto selected = std::make_shared<std::uint64_t>(0);
        auto resultsPeak = std::make_shared<double>(0);
        auto sampler = std::make_shared<std::unique_ptr<UiBench::ResidentSampler>>();
        auto previous = std::make_shared<std::weak_ptr<DuplicatesContainer>>();

        std::vector<Step> steps;
        steps.emplace_back(Step{nullptr, [] { UiBench::printResident("before the scan"); }, {}, 0});
        steps.emplace_back(Step{nullptr, [window, tree] { window->startScanFolders({tree}); },
                                [window] { return window->scanner() != nullptr; }, 0});
        steps.emplace_back(
            Step{nullptr,
                 {},
                 [window, screen] {
                     return !window->scanner() && screen() && screen()->resultsViewShown();
                 },
                 3000,
                 3600000,
                 [resultsPeak, container](qint64 ms) {
                     *resultsPeak = UiBench::statusMiB("VmHWM:");
                     std::printf("results: in %.1f s, peak %.1f MiB\n", ms / 1000.0, *resultsPeak);
                     UiBench::printResident("results");
                     if (const auto result = container())
                         std::printf("results: %zu groups, %llu copies\n",
                                     result->getAllFilesGroups().size(),
                                     static_cast<unsigned long long>(copiesIn(*result)));
                 }});
        steps.emplace_back(
            Step{nullptr, [screen] { screen()->performMenuCommand(MenuCommand::ShowAllFiles); },
                 [screen] {
                     const FileListVC* list = screen()->fileListVC();
                     return list && list->isVisible() && list->rows().rowCount() > 0;
                 },
                 1000});
        steps.push_back({nullptr,
                         [screen] { screen()->performMenuCommand(MenuCommand::SelectAnyCopies); },
                         [screen, container] {
                             const FileListVC* list = screen()->fileListVC();
                             return list && !list->groupCommandRunning() && container() &&
                                    container()->getItemsCountInRemoveList() > 0;
                         },
                         2000, 600000,
                         [selected, resultsPeak, container](qint64) {
                             *selected = container()->getItemsCountInRemoveList();
                             *resultsPeak = UiBench::statusMiB("VmHWM:");
                             std::printf("selected: %llu copies, peak so far %.1f MiB\n",
                                         static_cast<unsigned long long>(*selected), *resultsPeak);
                             UiBench::printResident("selected");
                             UiBench::resetPeak();
                         }});
        steps.push_back(
            {"answer: open review panel",
             [screen] { screen()->duplicatesBottombar()->removeSelectedButtonPressed(); },
             [screen, selected] {
                 const SelectedFilesVC* panel = screen()->selectedFilesVC();
                 return panel && !panel->animating() && panel->removeList().size() == *selected;
             },
             2000, 600000,
             [](qint64) {
                 std::printf("review panel: peak %.1f MiB\n", UiBench::statusMiB("VmHWM:"));
                 UiBench::printResident("review panel");
                 UiBench::resetPeak();
             }});
        if (qEnvironmentVariableIntValue("UIBENCH_REVIEW_ORDERS") != 0) {
            addReviewOrderSteps(steps, screen);
            steps.emplace_back(Step{nullptr, [&exitCode] { exitCode = 0; }, {}, 0});
            auto* road = new Road(std::move(steps));
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, [road] { delete road; });
            road->start();
            return;
        }
        steps.emplace_back(
            Step{"answer: removal run",
                 [screen, sampler] {
                     *sampler = std::make_unique<UiBench::ResidentSampler>();
                     screen()->selectedFilesVC()->removeButton()->click();
                 },
                 [screen] {
                     return !RemovalSession::current() && screen()->congratulationsController();
                 },
                 3000, 600000,
                 [sampler, resultsPeak](qint64 ms) {
                     (*sampler)->stop();
                     const double peak = UiBench::statusMiB("VmHWM:");
                     std::printf("removal run: in %.1f s, peak %.1f MiB, %.2f times the "
                                 "results' peak (%.1f MiB); highest resident %.1f MiB "
                                 "seen %.1f s after Remove\n",
                                 ms / 1000.0, peak, peak / *resultsPeak, *resultsPeak,
                                 (*sampler)->highestMiB(), (*sampler)->highestAtMs() / 1000.0);
                     std::printf("removal run: %llu copies cleaned\n",
                                 static_cast<unsigned long long>(Settings::cleanedFileCount()));
                     UiBench::printResident("after the run (3 s)");
                 }});
        steps.emplace_back(Step{nullptr, {}, {}, 7000, 600000, [](qint64) {
                                    UiBench::printResident("after the run (10 s)");
                                }});
        auto scansBefore = std::make_shared<int>(0);
        steps.emplace_back(Step{
            "answer: rescan from the congratulations screen",
            [window, previous, container, scansBefore] {
                *previous = container();
                *scansBefore = window->scansStarted();
                window->restartScan(nullptr);
            },
            [window, scansBefore] { return window->scansStarted() > *scansBefore; }, 2000, 600000,
            [previous](qint64) {
                std::printf("rescan: the old result %s\n",
                            previous->expired() ? "released" : "still held");
                UiBench::printResident("rescan running");
            }});
        // The rescan is not measured further: it is stopped (a stop during the walk abandons
        // it without a report), and the application ends.
        steps.emplace_back(Step{nullptr,
                                [window, &exitCode] {
                                    exitCode = 0;
                                    if (window->scanner())
                                        window->scanner()->stop();
                                },
                                {},
                                1000});
        auto* road = new Road(std::move(steps));
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [road] { delete road; });
        road->start();
    });
    std::printf("the application ended after %.1f s\n", wall.elapsed() / 1000.0);
    const std::size_t restored = restoreFromTrash(dataHome);
    std::printf("restored %zu items from the Trash after %.1f s\n", restored,
                wall.elapsed() / 1000.0);
    return status == 0 && exitCode == 0 ? 0 : 1;
}

const UiBench::AppCommand command("removal", "DIR", &run);

} // namespace
