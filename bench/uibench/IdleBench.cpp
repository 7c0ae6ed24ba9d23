// uibench idle [--seconds N] [--settle MS] [--shots DIR]
//
// The whole application's processor time while it does nothing, screen by screen, on a real
// X server: the window the user leaves alone should cost next to nothing. Runs the real
// application (ApplicationMain::run) and drives its main window as the menu would: the
// welcome screen, a scan of a small generated tree, the results screen in each view, the
// congratulations and interim screens, Preferences and About, and the window minimised and
// hidden. Each screen first settles (its transitions end), then the process's user and
// system time over N seconds (default 10) is printed with the share of one core:
//   welcome: 0.031 s in 10 s (0.3 % of a core)
//
// Needs an X server with a window manager. With DISPLAY set it uses that display; without,
// it starts Xvfb and openbox on a free display of its own (Debian: xvfb, openbox) and ends
// them when done. Animations run on the real clock. With --shots, a picture of the screen
// as measured lands in DIR for each row.
#include "UiBench.h"

#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Categories/Settings.h"
#include "Preferences/PreferencesWC.h"
#include "Screens/InterimScreenVC.h"
#include "Screens/WelcomeScreenVC.h"
#include "Shell/AboutWC.h"
#include "Shell/AppDelegate.h"
#include "Shell/ApplicationMain.h"
#include "Shell/WindowController.h"
#include "Toolkit/MenuCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// ---- The X server and its window manager, when the caller gives none.

pid_t spawn(const std::vector<std::string>& command) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        // Their chatter is not the benchmark's output.
        if (FILE* devnull = std::fopen("/dev/null", "w")) {
            ::dup2(::fileno(devnull), 1);
            ::dup2(::fileno(devnull), 2);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

void end(pid_t pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

struct OwnDisplay {
    pid_t server = -1;
    pid_t windowManager = -1;
    ~OwnDisplay() {
        end(windowManager);
        end(server);
    }
    // Starts Xvfb on the first free display from :90 and openbox on it; false when either
    // is missing or the server never came up.
    bool start() {
        int number = 90;
        for (; number < 200; ++number) {
            struct stat seen {};
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (::stat(lock.c_str(), &seen) != 0 && ::stat(socket.c_str(), &seen) != 0)
                break;
        }
        const std::string display = ":" + std::to_string(number);
        server = spawn({"Xvfb", display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        struct stat seen {};
        for (int wait = 0; wait < 100 && ::stat(socket.c_str(), &seen) != 0; ++wait)
            ::usleep(100000);
        int status = 0;
        if (::stat(socket.c_str(), &seen) != 0 || ::waitpid(server, &status, WNOHANG) != 0) {
            std::fprintf(stderr, "uibench idle: Xvfb did not start (apt-get install xvfb)\n");
            return false;
        }
        ::setenv("DISPLAY", display.c_str(), 1);
        windowManager = spawn({"openbox"});
        ::usleep(1000000);
        if (::waitpid(windowManager, &status, WNOHANG) != 0) {
            windowManager = -1;
            std::fprintf(stderr, "uibench idle: openbox did not start (apt-get install openbox)\n");
            return false;
        }
        return true;
    }
};

// ---- The scanned tree: copies in every category and two similar folders.

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool makeTree(const QString& root) {
    QRandomGenerator random(63);
    const auto bytes = [&](int size) {
        QByteArray data(size, Qt::Uninitialized);
        for (char& c : data)
            c = char(random.bounded(256));
        return data;
    };
    const char* const extensions[] = {"jpg", "mov", "mp3", "txt", "zip", "bin"};
    const char* const folders[] = {"Pictures", "Downloads", "Backup"};
    // Each folder keeps a file of its own, so the copies are files, not identical folders.
    for (const char* folder : folders)
        if (!QDir(root).mkpath(QLatin1String(folder)) ||
            !writeFile(root + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/own.bin"),
                       bytes(7000)))
            return false;
    for (int n = 0; n < 60; ++n) {
        const QByteArray content = bytes(4000 + n * 300);
        const QString name =
            QStringLiteral("file-%1.%2").arg(n).arg(QLatin1String(extensions[n % 6]));
        for (const char* folder : folders)
            if (!writeFile(root + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/') +
                               name,
                           content))
                return false;
    }
    // Two folders that share four files and each keep one of their own.
    for (const char* folder : {"Project", "Project old"}) {
        if (!QDir(root).mkpath(QLatin1String(folder)))
            return false;
        if (!writeFile(root + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/own.bin"),
                       bytes(9000)))
            return false;
    }
    for (int n = 0; n < 4; ++n) {
        const QByteArray content = bytes(20000 + n * 1000);
        for (const char* folder : {"Project", "Project old"})
            if (!writeFile(root + QLatin1Char('/') + QLatin1String(folder) +
                               QStringLiteral("/part-%1.dat").arg(n),
                           content))
                return false;
    }
    return true;
}

// ---- Driving and measuring.

void waitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        waitMs(50);
    }
    return true;
}

double processSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Options {
    int seconds = 10;
    int settleMs = 3000;
    QString shots;
};

void measure(const char* screen, const Options& options) {
    waitMs(options.settleMs);
    if (!options.shots.isEmpty()) {
        static int shot = 0;
        if (QScreen* display = QGuiApplication::primaryScreen())
            display->grabWindow(0).save(
                QStringLiteral("%1/%2-%3.png")
                    .arg(options.shots)
                    .arg(++shot, 2, 10, QLatin1Char('0'))
                    .arg(QString::fromLatin1(screen)
                             .replace(QLatin1String(": "), QLatin1String("-"))
                             .replace(QLatin1Char(' '), QLatin1Char('-'))
                             .replace(QLatin1Char(','), QString())));
    }
    const double before = processSeconds();
    waitMs(options.seconds * 1000);
    const double used = processSeconds() - before;
    std::printf("%s: %.3f s in %d s (%.1f %% of a core)\n", screen, used, options.seconds,
                100.0 * used / options.seconds);
    std::fflush(stdout);
}

// The whole walk; false when a screen never came.
bool walk(WindowController& window, const QString& tree, const Options& options) {
    measure("welcome", options);

    window.startScanFolders({tree});
    if (!waitFor(
            [&] {
                const SelectDuplicatesVC* results = window.selectDuplicatesController();
                return results && results->resultsViewShown();
            },
            120000)) {
        std::fprintf(stderr, "uibench idle: the results screen never came\n");
        return false;
    }
    const struct {
        const char* name;
        MenuCommand command;
    } views[] = {
        {"results: overview", MenuCommand::ShowOverview},
        {"results: all files", MenuCommand::ShowAllFiles},
        {"results: pictures", MenuCommand::ShowPictures},
        {"results: movies", MenuCommand::ShowMovies},
        {"results: music", MenuCommand::ShowMusic},
        {"results: documents", MenuCommand::ShowDocuments},
        {"results: archives", MenuCommand::ShowArchives},
        {"results: others", MenuCommand::ShowOthers},
        {"results: folders", MenuCommand::ShowFolders},
        {"results: similar folders", MenuCommand::ShowHeaps},
    };
    for (const auto& view : views) {
        window.performMenuCommand(view.command, nullptr);
        measure(view.name, options);
    }

    SelectDuplicatesVC* results = window.selectDuplicatesController();
    if (!results)
        return false;
    results->showCongratulationsView(123456789, {tree});
    measure("congratulations", options);

    window.backToInterimScreen();
    if (!waitFor([&] { return window.interimScreenController() != nullptr; }, 20000))
        return false;
    measure("interim", options);

    window.showPreferences();
    measure("preferences", options);
    if (PreferencesWC* preferences = window.preferencesController())
        preferences->close();
    window.showAboutScreen();
    measure("About", options);
    if (AboutWC* about = window.aboutWindowController())
        about->close();

    window.backToWelcomeScreenFromInterimScreen();
    if (!waitFor([&] { return window.welcomeScreenController() != nullptr; }, 20000))
        return false;
    measure("welcome, again", options);
    window.showMinimized();
    measure("welcome, minimised", options);
    window.showNormal();
    waitMs(500);
    window.hide();
    measure("welcome, hidden", options);
    return true;
}

int run(const QStringList& args, int argc, char** argv) {
    bool ok = true;
    Options options;
    options.seconds = int(UiBench::numberOption(args, QStringLiteral("--seconds"), 10, ok));
    options.settleMs = int(UiBench::numberOption(args, QStringLiteral("--settle"), 3000, ok));
    if (const qsizetype at = args.indexOf(QStringLiteral("--shots")); at >= 0) {
        if (at + 1 >= args.size() || !QDir().mkpath(args.at(at + 1)))
            return 2;
        options.shots = QDir(args.at(at + 1)).absolutePath();
    }
    if (!ok)
        return 2;
    OwnDisplay own;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && !own.start())
        return 1;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir scanned;
    if (!scanned.isValid() || !makeTree(scanned.path()))
        return 1;

    bool walked = false;
    const int status = ApplicationMain::run(argc, argv, [&](AppDelegate& delegate) {
        // The first-time help overlays would stand over the screens measured.
        Settings::setShowOverlayOverviewScreen(false);
        Settings::setShowOverlayCategoryScreen(false);
        Settings::setShowOverlaySimilarsScreen(false);
        Settings::setDefineMinimalDuplicatesFileSizeAutomatically(false);
        Settings::setMinDuplicatesFileSize(1);
        WindowController* window = delegate.getMainWindow();
        // Queued: the walk runs its own waits, which belong in the event loop proper.
        QTimer::singleShot(0, window, [&, window] {
            walked = walk(*window, scanned.path(), options);
            QCoreApplication::exit(0);
        });
    });
    return status == 0 && walked ? 0 : 1;
}

const UiBench::AppCommand command("idle", "[--seconds N] [--settle MS] [--shots DIR]", &run);

} // namespace
