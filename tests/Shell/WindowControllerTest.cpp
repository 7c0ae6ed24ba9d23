// The main window's screen flow, driven through every event that changes the screen, with
// the animation clock at zero: which screen controllers are alive afterwards and which
// window sizes the window allows.
#include "Shell/WindowController.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Categories/Settings.h"
#include "Platform/NotificationCenter.h"
#include "Promo/ZembrookDialogWC.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesManager.h"
#include "Scanner/FoldersScanner.h"
#include "Screens/AttributedText.h"
#include "Screens/InterimScreenVC.h"
#include "Screens/NoDuplicatesVC.h"
#include "Screens/ScanScreenVC.h"
#include "Screens/WelcomeScreenVC.h"
#include "Shell/AboutWC.h"
#include "Shell/MainMenu.h"
#include "TestSupport.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/NoDupsUnderlineButton.h"
#include "Walker/FileSeparator.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include <unistd.h>

namespace {

class WindowControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
        Settings::setShowRestartScanMessage(false);
        Settings::setShowNewScanMessage(false);
        Settings::setForceFullHashCalculation(false);
        Settings::setDefineMinimalDuplicatesFileSizeAutomatically(false);
        Settings::setMinDuplicatesFileSize(1);
        ASSERT_TRUE(m_tree.isValid());
        m_window = std::make_unique<WindowController>();
        m_window->setTerminateHandler([this] { ++m_terminated; });
        m_window->show();
        m_window->windowDidLoad();
    }

    void TearDown() override {
        m_window.reset();
        QApplication::processEvents();
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
    }

    // A folder with one pair of equal files (|withCopies|) or only different files.
    QString makeFolder(const QString& name, bool withCopies) {
        const QString folder = m_tree.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/one.txt"), "first file"));
        EXPECT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/two.txt"),
                                           withCopies ? "first file" : "second file!"));
        return folder;
    }

    // Moves the manual clock in small steps, so animations that start when others end run
    // on time.
    static void advance(int ms) {
        for (int done = 0; done < ms; done += 50)
            AnimationClock::instance().advance(50);
    }

    bool screensAre(bool welcome, bool interim, bool scan, bool results) const {
        return bool(m_window->welcomeScreenController()) == welcome &&
               bool(m_window->interimScreenController()) == interim &&
               bool(m_window->scanScreenController()) == scan &&
               bool(m_window->selectDuplicatesController()) == results;
    }

    // The Part's sizes, as far as the test screen can show them.
    void expectSizes(QSize minimum, QSize maximum) const {
        const bool resizable = maximum == WindowController::kMaximumResultsSize;
        minimum = m_window->fittedSize(minimum);
        if (!resizable)
            maximum = m_window->fittedSize(maximum);
        EXPECT_EQ(m_window->minimumSize(), minimum);
        EXPECT_EQ(m_window->maximumSize(), maximum);
        EXPECT_GE(m_window->width(), minimum.width());
        EXPECT_LE(m_window->width(), maximum.width());
    }

    // From the welcome screen to the results screen of a scan that finds copies.
    void scanToResults() {
        m_window->startScanFolders({makeFolder(QStringLiteral("copies"), true)});
        ASSERT_TRUE(TestSupport::waitFor([&] { return screensAre(false, false, false, true); }));
        ASSERT_TRUE(TestSupport::waitFor(
            [&] { return m_window->selectDuplicatesController()->resultsViewShown(); }));
    }

    QMessageBox* sheet(const QString& name) const {
        return m_window->findChild<QMessageBox*>(name);
    }

    QTemporaryDir m_tree;
    std::unique_ptr<WindowController> m_window;
    int m_terminated = 0;
};

TEST_F(WindowControllerTest, StartUpShowsTheWelcomeScreenInTheFixedSmallWindow) {
    EXPECT_TRUE(screensAre(true, false, false, false));
    expectSizes(WindowController::kWelcomeSize, WindowController::kWelcomeSize);
    EXPECT_FALSE(m_window->fullScreenButton()->isEnabled());
    EXPECT_EQ(m_window->mainMenu()->mainMenuQuitSorvanta->text(), QStringLiteral("Quit Sorvanta"));
}

TEST_F(WindowControllerTest, ScanWithCopiesGoesFromScanScreenToResults) {
    const QString folder = makeFolder(QStringLiteral("copies"), true);
    m_window->startScanFolders({folder});
    ASSERT_TRUE(TestSupport::waitFor([&] { return screensAre(false, false, true, false); }));
    expectSizes(WindowController::kScanSize, WindowController::kScanSize);
    ASSERT_TRUE(TestSupport::waitFor([&] { return screensAre(false, false, false, true); }));
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return m_window->selectDuplicatesController()->resultsViewShown(); }));
    expectSizes(QSize(1200, 713), WindowController::kMaximumResultsSize);
    EXPECT_EQ(m_window->selectDuplicatesController()->scannedFolders(), QStringList{folder});
    EXPECT_EQ(m_window->scanner(), nullptr);
    EXPECT_TRUE(m_window->fullScreenButton()->isEnabled());
    auto& manager = DuplicatesManager::sharedManager();
    ASSERT_TRUE(manager.duplicateContainer());
    EXPECT_GT(manager.duplicateContainer()->getAllFilesSize(), 0u);
    EXPECT_EQ(manager.scannedFolders(), QStringList{folder});
    EXPECT_EQ(manager.foundSize(), int64_t(manager.duplicateContainer()->getAllFilesSize()));
}

TEST_F(WindowControllerTest, TheResultsScreenFollowsTheWindowsSize) {
    scanToResults();
    SelectDuplicatesVC* results = m_window->selectDuplicatesController();
    EXPECT_EQ(results->size(), m_window->size());
    for (const QSize size : {QSize(1500, 900), QSize(1200, 713), QSize(1333, 801)}) {
        m_window->resize(size);
        EXPECT_EQ(results->size(), size);
    }
}

TEST_F(WindowControllerTest, ScanWithoutCopiesShowsTheNoDuplicatesViewOnTheScanScreen) {
    const QString folder = makeFolder(QStringLiteral("unique"), false);
    m_window->startScanFolders({folder});
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return m_window->scanScreenController() &&
               m_window->scanScreenController()->noDuplicatesController();
    }));
    TestSupport::spinFor(50);
    EXPECT_TRUE(screensAre(false, false, true, false));
    EXPECT_FALSE(m_window->isShowResultsPending());
    expectSizes(WindowController::kScanSize, WindowController::kScanSize);
    auto* noDuplicates = m_window->scanScreenController()->noDuplicatesController();
    EXPECT_EQ(noDuplicates->filesCount(), 2u);
    // Only a scan that ran to its end says so.
    EXPECT_FALSE(noDuplicates->scanStopped());
    EXPECT_EQ(noDuplicates->label4()->plainString(),
              QStringLiteral("Every file in these folders is unique."));
    EXPECT_EQ(DuplicatesManager::sharedManager().foundSize(), int64_t(0));

    // Its new-scan button: the next welcome screen starts empty.
    NotificationCenter::defaultCenter().post(QStringLiteral("NoDuplicatesMore"));
    NotificationCenter::defaultCenter().post(QStringLiteral("BackToWelcomeScreen"));
    ASSERT_TRUE(TestSupport::waitFor([&] { return screensAre(true, false, false, false); }));
    expectSizes(WindowController::kWelcomeSize, WindowController::kWelcomeSize);
    EXPECT_TRUE(m_window->welcomeScreenController()->foldersArray().isEmpty());
}

TEST_F(WindowControllerTest, AScanStoppedWhileComparingClaimsNoUniqueness) {
    // 40 files of 128 MB, 36 of them equal and every byte of them digested: stopped as soon
    // as the comparison begins, the scan has confirmed no group yet and ends with nothing
    // found.
    const QString folder = m_tree.path() + QStringLiteral("/big");
    ASSERT_TRUE(QDir().mkpath(folder));
    constexpr qint64 kSize = 128 * 1024 * 1024;
    for (int i = 0; i < 40; ++i) {
        QFile file(folder + QStringLiteral("/f%1.bin").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (i >= 36)
            file.write(QByteArray(64, char('a' + i)));
        ASSERT_TRUE(file.resize(kSize)); // the rest is a hole: nothing to write
    }
    // Sampled digests of so few files take a moment; whole ones take long enough to stop.
    Settings::setForceFullHashCalculation(true);
    m_window->startScanFolders({folder});
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return m_window->scanner() &&
               m_window->scanner()->getCurrentState() == FoldersScannerStateFilteringFiles;
    }));
    // Guarded: a scan that went on to results after the stop would take its screen away.
    QPointer<ScanScreenVC> scan = m_window->scanScreenController();
    ASSERT_TRUE(scan);
    // Stop is offered once the screen's next refresh has seen the comparison begin.
    ASSERT_TRUE(TestSupport::waitFor([&] { return scan && scan->isStopButtonEnabled(); }));
    scan->showResultsButtonPressed(); // Stop
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return !scan || scan->noDuplicatesController() != nullptr; }, 20000));
    ASSERT_TRUE(scan) << "the scan went on to its results after the stop";
    NoDuplicatesVC* view = scan->noDuplicatesController();
    EXPECT_TRUE(view->scanStopped());
    EXPECT_EQ(view->label3()->plainString(), QStringLiteral("0 files checked."));
    EXPECT_EQ(view->label4()->plainString(),
              QStringLiteral("The scan was stopped before every file was compared."));
    EXPECT_EQ(view->label6_1()->plainString(), QStringLiteral("Stopped too early?"));
    EXPECT_TRUE(view->rescanButton()->isVisibleTo(view));

    // The rescan it offers runs the scan again, to its end this time.
    const QDateTime stopped = DuplicatesManager::sharedManager().scanFinishDate();
    view->rescanButtonPressed();
    ASSERT_TRUE(TestSupport::waitFor(
        [&] {
            return screensAre(false, false, false, true) &&
                   DuplicatesManager::sharedManager().scanFinishDate() > stopped;
        },
        30000));
    const auto found = DuplicatesManager::sharedManager().duplicateContainer();
    ASSERT_TRUE(found);
    ASSERT_EQ(found->getAllFilesGroups().size(), 1u);
    EXPECT_EQ(found->getAllFilesGroups().front()->getItems().size(), 36u);
}

TEST_F(WindowControllerTest, BackFromTheScanScreenReturnsWithTheFoldersOfTheScan) {
    const QString folder = makeFolder(QStringLiteral("copies"), true);
    AnimationClock::instance().setMode(AnimationClock::Mode::Manual);
    m_window->startScanFolders({folder});
    advance(1600); // window 0.5 s, slide 1.0 s
    ASSERT_TRUE(m_window->scanScreenController());
    ASSERT_TRUE(m_window->scanner());
    // Let the scan finish; its result is ignored once the user went back.
    advance(1500);
    m_window->scanScreenController()->backButtonPressed();
    EXPECT_EQ(m_window->scanner(), nullptr);
    advance(5000);
    TestSupport::spinFor(100);
    advance(5000);
    EXPECT_TRUE(screensAre(true, false, false, false));
    expectSizes(WindowController::kWelcomeSize, WindowController::kWelcomeSize);
    EXPECT_EQ(m_window->welcomeScreenController()->folderPaths(), QStringList{folder});
}

TEST_F(WindowControllerTest, ResultsBackToInterimAndOnToWelcomeOrResults) {
    scanToResults();
    NotificationCenter::defaultCenter().post(QStringLiteral("BackToInterimScreen"));
    ASSERT_TRUE(TestSupport::waitFor([&] { return screensAre(false, true, false, false); }));
    expectSizes(WindowController::kWelcomeSize, WindowController::kWelcomeSize);
    EXPECT_EQ(m_window->interimScreenController()->folderArray(), m_window->lastSelectedFolders());

    m_window->showResultsFromInterimScreen();
    ASSERT_TRUE(TestSupport::waitFor([&] { return screensAre(false, false, false, true); }));
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return m_window->selectDuplicatesController()->resultsViewShown(); }));
    expectSizes(QSize(1200, 713), WindowController::kMaximumResultsSize);

    NotificationCenter::defaultCenter().post(QStringLiteral("BackToInterimScreen"));
    ASSERT_TRUE(TestSupport::waitFor([&] { return screensAre(false, true, false, false); }));
    m_window->backToWelcomeScreenFromInterimScreen();
    ASSERT_TRUE(TestSupport::waitFor([&] { return screensAre(true, false, false, false); }));
    expectSizes(WindowController::kWelcomeSize, WindowController::kWelcomeSize);
    EXPECT_TRUE(m_window->welcomeScreenController()->foldersArray().isEmpty());
}

TEST_F(WindowControllerTest, RestartScanRescansTheLastFoldersThroughTheWelcomeScreen) {
    scanToResults();
    const QStringList folders = m_window->lastSelectedFolders();
    const QDateTime finished = DuplicatesManager::sharedManager().scanFinishDate();
    // The stored preference asks for whole files: an ordinary rescan keeps it and uses it.
    Settings::setForceFullHashCalculation(true);
    FileSeparator::setUseForcedFullHashCalculation(false);
    NotificationCenter::defaultCenter().post(QStringLiteral("RestartScan"));
    EXPECT_TRUE(Settings::forceFullHashCalculation());
    // The whole round runs at once with the clock at zero; a new scan shows by its date.
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return screensAre(false, false, false, true) &&
               DuplicatesManager::sharedManager().scanFinishDate() > finished;
    }));
    EXPECT_EQ(m_window->lastSelectedFolders(), folders);
    EXPECT_TRUE(Settings::forceFullHashCalculation());
    EXPECT_TRUE(FileSeparator::useForcedFullHashCalculation());
}

TEST_F(WindowControllerTest, ARescanLetsTheOldResultGoAsItsResultsLeaveNotWhenItsScanStarts) {
    scanToResults();
    const std::weak_ptr<DuplicatesContainer> old =
        DuplicatesManager::sharedManager().duplicateContainer();
    ASSERT_FALSE(old.expired());
    // Pictures among the screens themselves (with the clock at zero, the picture's slide has
    // ended by the time the rescan's request returns: it is still there, to go later).
    const QPointer<QWidget> screens = m_window->selectDuplicatesController()->parentWidget();
    ASSERT_TRUE(screens);
    const auto pictures = [&] {
        int count = 0;
        for (const QLabel* label : screens->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            count += label->pixmap().isNull() ? 0 : 1;
        return count;
    };
    const int picturesBefore = pictures();
    // Qt's pool has a thread left idle by work of the screen (its pictures' scaling).
    std::atomic<pid_t> pooled = 0;
    QThreadPool::globalInstance()->start([&] { pooled = ::gettid(); });
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return pooled != 0 && QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    const auto pooledThreadRuns = [&] {
        return QFileInfo::exists(QStringLiteral("/proc/self/task/%1").arg(pooled.load()));
    };
    ASSERT_TRUE(pooledThreadRuns());
    m_window->restartScan(m_window->mainMenu()->restartScanMenuItem);
    // Before anything else of the round runs (the window's shrink, the welcome screen, the
    // scan screen): the results screen is gone, a picture of it slides out instead, and the
    // manager has let the result go; the rest of it goes with the screen's views and with
    // whatever work of theirs is still under way.
    EXPECT_FALSE(m_window->selectDuplicatesController());
    EXPECT_FALSE(m_window->scanScreenController());
    EXPECT_FALSE(DuplicatesManager::sharedManager().duplicateContainer());
    EXPECT_EQ(pictures(), picturesBefore + 1);
    EXPECT_FALSE(pooledThreadRuns());
    EXPECT_TRUE(TestSupport::waitFor([&] { return old.expired(); }));
    // The round still ends with the rescan's own results, and the picture is gone.
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return screensAre(false, false, false, true) &&
               DuplicatesManager::sharedManager().duplicateContainer() != nullptr &&
               m_window->selectDuplicatesController()->resultsViewShown();
    }));
    EXPECT_TRUE(TestSupport::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return pictures() == picturesBefore;
    }));
}

TEST_F(WindowControllerTest, TwoRescanRequestsInARowStartOneScanFromEveryEntryPoint) {
    WindowController* window = m_window.get();
    int started = 0;
    const auto startedSince = [&] { return window->scansStarted() - started; };
    AnimationClock::instance().setMode(AnimationClock::Mode::Manual);
    // Moves the clock until |done|, letting the scans' threads report between steps.
    const auto settle = [&](const std::function<bool()>& done) {
        for (int step = 0; step < 400 && !done(); ++step) {
            AnimationClock::instance().advance(50);
            TestSupport::spinFor(5);
        }
        return done();
    };
    const auto resultsShown = [&] {
        return screensAre(false, false, false, true) && !window->isShowResultsPending() &&
               window->selectDuplicatesController()->resultsViewShown();
    };
    const auto noDuplicatesShown = [&] {
        return window->scanScreenController() &&
               window->scanScreenController()->noDuplicatesController() && !window->scanner();
    };

    // The no-duplicates view's "Rescan the same folders", clicked twice.
    window->startScanFolders({makeFolder(QStringLiteral("unique"), false)});
    ASSERT_TRUE(settle(noDuplicatesShown));
    started = window->scansStarted();
    NoDuplicatesVC* view = window->scanScreenController()->noDuplicatesController();
    view->rescanButtonPressed();
    view->rescanButtonPressed();
    ASSERT_TRUE(settle([&] { return startedSince() > 0 && noDuplicatesShown(); }));
    settle([] { return false; }); // any second start would come by now
    EXPECT_EQ(startedSince(), 1) << "the no-duplicates view's link";

    // Rescan twice from the results, the question turned off.
    window->startScanFolders({makeFolder(QStringLiteral("copies"), true)});
    ASSERT_TRUE(settle(resultsShown));
    started = window->scansStarted();
    window->restartScan(window->mainMenu()->restartScanMenuItem);
    window->restartScan(window->mainMenu()->restartScanMenuItem);
    ASSERT_TRUE(settle([&] { return startedSince() > 0 && resultsShown(); }));
    settle([] { return false; });
    EXPECT_EQ(startedSince(), 1) << "the results screen's Rescan";

    // Rescan twice on the interim screen, the first while the window shrinks.
    NotificationCenter::defaultCenter().post(QStringLiteral("BackToInterimScreen"));
    ASSERT_TRUE(settle([&] { return screensAre(false, true, false, false); }));
    started = window->scansStarted();
    window->restartScan(window->mainMenu()->allOutRestartScanMenuItem);
    AnimationClock::instance().advance(100);
    window->restartScan(window->mainMenu()->restartScanMenuItem);
    ASSERT_TRUE(settle([&] { return startedSince() > 0 && resultsShown(); }));
    settle([] { return false; });
    EXPECT_EQ(startedSince(), 1) << "the interim screen's Rescan";
    EXPECT_TRUE(FileSeparator::useForcedFullHashCalculation()) << "the first request's scan";

    // Once that scan started, a new request is a new rescan.
    window->restartScan(window->mainMenu()->restartScanMenuItem);
    ASSERT_TRUE(settle([&] { return startedSince() == 2 && resultsShown(); }));
}

TEST_F(WindowControllerTest, NewScanAsksAndGoesBackToAnEmptyWelcomeScreen) {
    scanToResults();
    Settings::setShowNewScanMessage(true);
    m_window->newScan();
    QMessageBox* box = sheet(QStringLiteral("newScanConfirmation"));
    ASSERT_NE(box, nullptr);
    box->checkBox()->setChecked(true);
    box->button(QMessageBox::Cancel)->click();
    EXPECT_TRUE(Settings::showNewScanMessage()); // Cancel stores nothing
    TestSupport::spinFor(20);
    EXPECT_TRUE(screensAre(false, false, false, true));
    const std::weak_ptr<DuplicatesContainer> old =
        DuplicatesManager::sharedManager().duplicateContainer();
    ASSERT_FALSE(old.expired());

    m_window->newScan();
    box = sheet(QStringLiteral("newScanConfirmation"));
    ASSERT_NE(box, nullptr);
    box->checkBox()->setChecked(true);
    box->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(Settings::showNewScanMessage());
    // The results are left for good: their result goes as they leave, not at the next scan.
    EXPECT_FALSE(DuplicatesManager::sharedManager().duplicateContainer());
    ASSERT_TRUE(TestSupport::waitFor([&] { return screensAre(true, false, false, false); }));
    EXPECT_TRUE(TestSupport::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return old.expired();
    }));
    EXPECT_TRUE(m_window->welcomeScreenController()->foldersArray().isEmpty());
    expectSizes(WindowController::kWelcomeSize, WindowController::kWelcomeSize);
}

TEST_F(WindowControllerTest, FullScreenResultsLeaveFullScreenBeforeGoingBack) {
    scanToResults();
    m_window->fullScreenAction();
    ASSERT_TRUE(m_window->inFullScreenMode());
    NotificationCenter::defaultCenter().post(QStringLiteral("BackToWelcomeScreen"));
    ASSERT_TRUE(TestSupport::waitFor([&] { return !m_window->inFullScreenMode(); }));
    ASSERT_TRUE(TestSupport::waitFor([&] { return screensAre(true, false, false, false); }));
    expectSizes(WindowController::kWelcomeSize, WindowController::kWelcomeSize);

    // Full screen only from the results screen.
    m_window->fullScreenAction();
    EXPECT_FALSE(m_window->inFullScreenMode());
}

TEST_F(WindowControllerTest, ConfirmedAllOutRescanFromFullScreenStaysAllOutAndIsAskedOnce) {
    scanToResults();
    m_window->fullScreenAction();
    ASSERT_TRUE(m_window->inFullScreenMode());
    Settings::setShowRestartScanMessage(true);
    const QDateTime finished = DuplicatesManager::sharedManager().scanFinishDate();
    FileSeparator::setUseForcedFullHashCalculation(false);
    m_window->restartScan(m_window->mainMenu()->allOutRestartScanMenuItem);
    QMessageBox* box = sheet(QStringLiteral("rescanConfirmation"));
    ASSERT_NE(box, nullptr);
    box->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(TestSupport::waitFor([&] { return !m_window->inFullScreenMode(); }));
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return screensAre(false, false, false, true) &&
               DuplicatesManager::sharedManager().scanFinishDate() > finished;
    }));
    EXPECT_EQ(sheet(QStringLiteral("rescanConfirmation")), nullptr);
    // The rescan compared whole files; the stored preference stayed off.
    EXPECT_TRUE(FileSeparator::useForcedFullHashCalculation());
    EXPECT_FALSE(Settings::forceFullHashCalculation());

    // The next ordinary rescan is not all-out any more.
    const QDateTime allOutFinished = DuplicatesManager::sharedManager().scanFinishDate();
    m_window->restartScan(m_window->mainMenu()->restartScanMenuItem);
    box = sheet(QStringLiteral("rescanConfirmation"));
    ASSERT_NE(box, nullptr);
    box->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return screensAre(false, false, false, true) &&
               DuplicatesManager::sharedManager().scanFinishDate() > allOutFinished;
    }));
    EXPECT_FALSE(FileSeparator::useForcedFullHashCalculation());
    EXPECT_FALSE(Settings::forceFullHashCalculation());
}

TEST_F(WindowControllerTest, LateCompletionAndPendingHandOverChangeNothingAfterGoingBack) {
    AnimationClock::instance().setMode(AnimationClock::Mode::Manual);
    m_window->startScanFolders({makeFolder(QStringLiteral("copies"), true)});
    advance(1600);
    ASSERT_TRUE(TestSupport::waitFor([&] { return m_window->isShowResultsPending(); }));
    const auto container = DuplicatesManager::sharedManager().duplicateContainer();
    ASSERT_TRUE(container);

    // Going back within the 3 s cancels the hand-over to the results.
    NotificationCenter::defaultCenter().post(QStringLiteral("BackToWelcomeScreen"));
    EXPECT_FALSE(m_window->isShowResultsPending());
    advance(5000);
    advance(5000);
    EXPECT_TRUE(screensAre(true, false, false, false));

    // A report from a scanner that is not the window's running one is dropped.
    m_window->onScanCompleteWithResult(container, nullptr);
    EXPECT_FALSE(m_window->isShowResultsPending());
    advance(5000);
    EXPECT_TRUE(screensAre(true, false, false, false));
}

TEST_F(WindowControllerTest, TheAutomaticPanelComesOnlyAfterTheFirstHelpHasClosed) {
    // First start: the results screen's help has not been shown yet.
    Settings::setShowOverlayOverviewScreen(true);
    DuplicatesManager& results = DuplicatesManager::sharedManager();
    AnimationClock::instance().setMode(AnimationClock::Mode::Manual);
    m_window->startScanFolders({makeFolder(QStringLiteral("copies"), true)});
    advance(1600);
    ASSERT_TRUE(TestSupport::waitFor([&] { return m_window->isShowResultsPending(); }));
    // The scan asks for the panel before the results (and their help) have come: it waits,
    // longer than it takes to look again.
    ZembrookDialogWC::pleaseShowWindowWhenHelpCloses();
    TestSupport::spinFor(700);
    EXPECT_EQ(ZembrookDialogWC::currentPanel(), nullptr);
    // The results come in and show their help; the panel still waits.
    for (int step = 0; step < 200 && !results.overlayOnScreen(); ++step) {
        advance(100);
        QApplication::processEvents();
        EXPECT_EQ(ZembrookDialogWC::currentPanel(), nullptr) << "at " << step * 100 << " ms";
    }
    ASSERT_TRUE(results.overlayOnScreen());
    TestSupport::spinFor(700);
    EXPECT_EQ(ZembrookDialogWC::currentPanel(), nullptr);
    // The help closes: now the panel comes.
    m_window->selectDuplicatesController()->hideAndDestroyOverlay();
    EXPECT_TRUE(TestSupport::waitFor([] { return ZembrookDialogWC::currentPanel() != nullptr; }));
    ZembrookDialogWC::closeZembrookWC();
    QApplication::processEvents();
}

TEST_F(WindowControllerTest, TheAutomaticPanelComesAfterAScanThatFoundNothing) {
    // No results screen, so no help will come: the panel does not wait for one.
    Settings::setShowOverlayOverviewScreen(true);
    m_window->startScanFolders({makeFolder(QStringLiteral("unique"), false)});
    ZembrookDialogWC::pleaseShowWindowWhenHelpCloses();
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return m_window->scanScreenController() &&
               m_window->scanScreenController()->noDuplicatesController();
    }));
    EXPECT_TRUE(TestSupport::waitFor([] { return ZembrookDialogWC::currentPanel() != nullptr; }));
    EXPECT_FALSE(DuplicatesManager::sharedManager().overlayOnScreen());
    ZembrookDialogWC::closeZembrookWC();
    QApplication::processEvents();
}

// A close from outside the window (the window manager's close, as Alt+F4 or the task bar
// send it), the window's own close button and Quit of the menu (Ctrl+Q).
enum class CloseBy { Button, WindowManager, Menu };

class WindowCloseTest : public WindowControllerTest, public ::testing::WithParamInterface<CloseBy> {
protected:
    // Answers whether the window accepted the close (only a quit on its way out may).
    bool close() {
        if (GetParam() == CloseBy::Button) {
            m_window->tryToQuitApplication();
            return false;
        }
        if (GetParam() == CloseBy::Menu) {
            // As the user picks it: the menu is opened (its items follow the rules of that
            // moment), and Quit is chosen when it is enabled. Ctrl+Q reaches the same item
            // after the same rules (the offscreen platform binds no key to Quit).
            QAction* quit = m_window->mainMenu()->mainMenuQuitSorvanta;
            auto* menu = qobject_cast<QMenu*>(quit->parent());
            EXPECT_NE(menu, nullptr);
            if (menu)
                m_window->validateMenu(menu);
            if (quit->isEnabled())
                quit->trigger();
            return false;
        }
        return m_window->windowHandle()->close();
    }

    // A folder whose scan lasts: two large files of one size, all holes, whose whole-file
    // digests take a while.
    QString makeBusyFolder() {
        const QString folder = makeFolder(QStringLiteral("busy"), true);
        for (const char* name : {"/big1", "/big2"}) {
            QFile file(folder + QLatin1String(name));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            EXPECT_TRUE(file.resize(qint64(192) << 20));
        }
        return folder;
    }
};

TEST_P(WindowCloseTest, WithoutRunningWorkQuitsAtOnce) {
    EXPECT_FALSE(close());
    EXPECT_EQ(m_terminated, 1);
    EXPECT_EQ(sheet(QStringLiteral("quitConfirmation")), nullptr);
    // On its way out the application closes its windows: this one no longer refuses.
    EXPECT_TRUE(m_window->windowHandle()->close());
}

TEST_P(WindowCloseTest, DuringAScanAsksAndStopsTheScanOnOk) {
    m_window->startScanFolders({makeBusyFolder()});
    ASSERT_TRUE(TestSupport::waitFor([&] { return m_window->scanner() != nullptr; }));
    QApplication::setActiveWindow(m_window.get());
    ASSERT_TRUE(TestSupport::waitFor([&] { return m_window->isActiveWindow(); }));

    EXPECT_FALSE(close());
    EXPECT_EQ(m_terminated, 0);
    QMessageBox* box = sheet(QStringLiteral("quitConfirmation"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(m_window->isVisible());
    // A second request while the question is open asks nothing more.
    EXPECT_FALSE(close());
    EXPECT_EQ(m_window->findChildren<QMessageBox*>(QStringLiteral("quitConfirmation")).size(), 1);

    box->button(QMessageBox::Cancel)->click();
    QApplication::processEvents();
    EXPECT_EQ(m_terminated, 0);
    EXPECT_TRUE(m_window->isVisible());
    ASSERT_NE(m_window->scanner(), nullptr) << "the scan ended too soon for this test";

    QApplication::setActiveWindow(m_window.get());
    ASSERT_TRUE(TestSupport::waitFor([&] { return m_window->isActiveWindow(); }));
    EXPECT_FALSE(close());
    box = nullptr;
    ASSERT_TRUE(TestSupport::waitFor([&] {
        for (QMessageBox* open :
             m_window->findChildren<QMessageBox*>(QStringLiteral("quitConfirmation")))
            if (open->isVisible())
                box = open;
        return box != nullptr;
    }));
    box->button(QMessageBox::Ok)->click();
    EXPECT_EQ(m_terminated, 1);
    EXPECT_EQ(m_window->scanner(), nullptr);
}

// While the scan screen slides in, the scan asked for has not started yet: a close asks as it
// does during the scan. On Cancel the scan starts once the screen is in; on OK nothing starts.
TEST_P(WindowCloseTest, DuringTheScanScreensSlideInAsksAsDuringTheScan) {
    AnimationClock::instance().setMode(AnimationClock::Mode::Manual);
    const QString folder = makeFolder(QStringLiteral("copies"), true);
    const auto slideIn = [&] {
        for (int step = 0; step < 100; ++step) {
            AnimationClock::instance().advance(50);
            QApplication::processEvents();
        }
    };
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "OK" : "Cancel");
        const int started = m_window->scansStarted();
        m_window->startScanFolders({folder});
        ASSERT_EQ(m_window->scansStarted(), started) << "still sliding in";
        QApplication::setActiveWindow(m_window.get());
        ASSERT_TRUE(TestSupport::waitFor([&] { return m_window->isActiveWindow(); }));

        EXPECT_FALSE(close());
        EXPECT_EQ(m_terminated, 0);
        QMessageBox* box = nullptr;
        for (QMessageBox* open :
             m_window->findChildren<QMessageBox*>(QStringLiteral("quitConfirmation")))
            if (open->isVisible())
                box = open;
        ASSERT_NE(box, nullptr) << "the close asked";
        box->button(quit ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        QApplication::processEvents();
        slideIn();
        if (quit) {
            EXPECT_EQ(m_terminated, 1);
            EXPECT_EQ(m_window->scansStarted(), started) << "nothing starts on the way out";
            EXPECT_EQ(m_window->scanner(), nullptr);
        } else {
            EXPECT_EQ(m_terminated, 0);
            EXPECT_TRUE(m_window->scanScreenController());
            EXPECT_EQ(m_window->scansStarted(), started + 1) << "the scan starts once in";
        }
    }
}

TEST_P(WindowCloseTest, WithResultsAsksThatTheyWillBeLost) {
    scanToResults();
    QApplication::setActiveWindow(m_window.get());
    ASSERT_TRUE(TestSupport::waitFor([&] { return m_window->isActiveWindow(); }));
    EXPECT_FALSE(close());
    EXPECT_EQ(m_terminated, 0);
    QMessageBox* box = sheet(QStringLiteral("quitConfirmation"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Are you sure you want to quit the application?"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("Current scan results will be lost."));
    box->button(QMessageBox::Ok)->click();
    EXPECT_EQ(m_terminated, 1);
}

// Between "Done" and the results screen the scan is over and its scanner let go, but the
// result is found and about to be shown: it is asked about as results on screen are, and
// on Cancel it comes to the screen.
TEST_P(WindowCloseTest, BetweenDoneAndTheResultsScreenAsksAndKeepsTheFinishedScan) {
    AnimationClock::instance().setMode(AnimationClock::Mode::Manual);
    m_window->startScanFolders({makeFolder(QStringLiteral("copies"), true)});
    // Moves the clock until |done|, letting the scan's threads report between steps.
    const auto settle = [&](const std::function<bool()>& done) {
        for (int step = 0; step < 400 && !done(); ++step) {
            AnimationClock::instance().advance(50);
            TestSupport::spinFor(5);
        }
        return done();
    };
    // The scan ends; the hand-over waits its 3 s, which the clock gives in small steps.
    ASSERT_TRUE(settle([&] { return m_window->isShowResultsPending(); }));
    EXPECT_EQ(m_window->scanner(), nullptr);
    EXPECT_EQ(m_window->selectDuplicatesController(), nullptr);
    QApplication::setActiveWindow(m_window.get());
    ASSERT_TRUE(TestSupport::waitFor([&] { return m_window->isActiveWindow(); }));

    EXPECT_FALSE(close());
    EXPECT_EQ(m_terminated, 0);
    QMessageBox* box = sheet(QStringLiteral("quitConfirmation"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->informativeText(), QStringLiteral("Current scan results will be lost."));
    box->button(QMessageBox::Cancel)->click();
    QApplication::processEvents();
    EXPECT_EQ(m_terminated, 0);
    ASSERT_TRUE(settle([&] {
        return m_window->selectDuplicatesController() && !m_window->isShowResultsPending();
    }));
    EXPECT_NE(DuplicatesManager::sharedManager().duplicateContainer(), nullptr);

    // Asked again in the same moment of another scan, OK quits, and the waiting hand-over
    // does not run on the way out.
    const int started = m_window->scansStarted();
    m_window->startScanFolders({makeFolder(QStringLiteral("more"), true)});
    ASSERT_TRUE(settle(
        [&] { return m_window->scansStarted() > started && m_window->isShowResultsPending(); }));
    QApplication::setActiveWindow(m_window.get());
    ASSERT_TRUE(TestSupport::waitFor([&] { return m_window->isActiveWindow(); }));
    EXPECT_FALSE(close());
    box = nullptr;
    for (QMessageBox* open :
         m_window->findChildren<QMessageBox*>(QStringLiteral("quitConfirmation")))
        if (open->isVisible())
            box = open;
    ASSERT_NE(box, nullptr);
    box->button(QMessageBox::Ok)->click();
    EXPECT_EQ(m_terminated, 1);
    EXPECT_FALSE(m_window->isShowResultsPending());
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowCloseTest,
                         ::testing::Values(CloseBy::Button, CloseBy::WindowManager, CloseBy::Menu));

TEST_F(WindowControllerTest, WindowManagerCloseOfAnInactiveWindowStillAsks) {
    // The button can only be pressed in the key window; the window manager's close comes
    // to a window in the background too, which then comes to the front to ask.
    scanToResults();
    auto* other = new QWidget;
    other->setAttribute(Qt::WA_DeleteOnClose);
    other->show();
    QApplication::setActiveWindow(other);
    ASSERT_TRUE(TestSupport::waitFor([&] { return !m_window->isActiveWindow(); }));
    m_window->tryToQuitApplication();
    EXPECT_EQ(sheet(QStringLiteral("quitConfirmation")), nullptr);
    EXPECT_FALSE(m_window->windowHandle()->close());
    EXPECT_NE(sheet(QStringLiteral("quitConfirmation")), nullptr);
    EXPECT_EQ(m_terminated, 0);
    other->close();
}

} // namespace

namespace {

TEST_F(WindowControllerTest, SheetsHangBelowTheResultsToolbarOrTheReviewPanelsTop) {
    const QRectF proposed(0, 700, 1200, 0);
    EXPECT_EQ(m_window->windowWillPositionSheetUsingRect(proposed), proposed);
    // Opens a sheet on the window and answers how far below the window's top edge it hangs.
    const auto sheetDrop = [&] {
        auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), QStringLiteral("Sheet"),
                                    QMessageBox::Ok, m_window.get());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        QApplication::processEvents();
        const QPoint top = m_window->mapToGlobal(QPoint(0, 0));
        // Centred by its whole frame, the window manager's decorations included.
        const QRect frame = box->frameGeometry();
        EXPECT_EQ(frame.x() + frame.width() / 2, top.x() + m_window->width() / 2);
        const int drop = box->y() - top.y();
        box->close();
        QApplication::processEvents();
        return drop;
    };
    EXPECT_EQ(sheetDrop(), 0);

    scanToResults();
    EXPECT_EQ(m_window->windowWillPositionSheetUsingRect(proposed), proposed.translated(0, -89));
    EXPECT_EQ(sheetDrop(), 89);
    m_window->selectDuplicatesController()->openSelectedFilesView();
    EXPECT_EQ(m_window->windowWillPositionSheetUsingRect(proposed), proposed.translated(0, -43));
    EXPECT_EQ(sheetDrop(), 43);
}

} // namespace

TEST_F(WindowControllerTest, AboutIsModalOverTheMainWindowAtOneFixedSize) {
    m_window->showAboutScreen();
    QPointer<AboutWC> about = m_window->aboutWindowController();
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->parentWidget(), m_window.get());
    EXPECT_TRUE(about->isWindow());
    EXPECT_EQ(about->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(about->isModal());
    EXPECT_FALSE(about->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(about->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(about->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(about->minimumSize(), about->maximumSize());
    EXPECT_TRUE(m_window->isAnyOtherWindowsOpened());
    // The main window takes no input while it is open.
    EXPECT_EQ(QApplication::activeModalWidget(), about.data());
    about->close();
    ASSERT_TRUE(TestSupport::waitFor([&] { return about.isNull(); }));
    EXPECT_FALSE(m_window->isAnyOtherWindowsOpened());
}
