/*
 * Drives the NoDuplicatesVC screen inside a 990 by 590 host widget, with animations set to finish
 * at once, and checks its labels, layout, notifications, preferences window and keyboard focus.
 * Before each test the fixture observes three notification names and appends every posted name to
 * a list, so tests compare that list in order. TearDown removes the observers and restores the
 * minimal-size settings and the animation clock, so no case leaks into the next. One test runs a
 * real FoldersScanner over a temporary tree with permission-stripped entries. Started as root, it
 * re-runs itself as an ordinary user in a child process.
 */
#include "Screens/NoDuplicatesVC.h"
#include "Categories/Settings.h"
#include "Platform/NotificationCenter.h"
#include "Preferences/PreferencesWC.h"
#include "Screens/AttributedText.h"
#include "TestSupport.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/FocusRing.h"
#include "Toolkit/NoDupsUnderlineButton.h"

#include "Results/DuplicatesContainer.h"
#include "ScanResultListener.h"
#include "Scanner/FoldersScanner.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class NoDuplicatesVCTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In Instant mode animated moves reach their end without the clock running, so positions
        // can be checked right away.
        AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
        host.resize(990, 590);
        host.show();
        // All three observers are keyed on recorder's address, and each appends the posted name to
        // posted.
        for (const char* name : {"NoDuplicatesMore", "BackToWelcomeScreen", "RestartScan"}) {
            NotificationCenter::defaultCenter().addObserver(
                &recorder, QLatin1String(name),
                [this](const Notification& posted) { this->posted << posted.name; });
        }
    }
    void TearDown() override {
        // One call under the shared key removes all three observers.
        NotificationCenter::defaultCenter().removeObserver(&recorder);
        // Tests switch to a manual size; restoring the defaults puts the next test back on an
        // automatic size, which the Tab test relies on to keep the change link hidden.
        Settings::setDefineMinimalDuplicatesFileSizeAutomatically(true);
        Settings::setMinDuplicatesFileSize(Settings::kDefaultMinDuplicatesFileSize);
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
    }

    // Each view is a Qt child of host, filling it, so a view the test does not delete is destroyed
    // with the fixture.
    NoDuplicatesVC* makeView() {
        auto* view = new NoDuplicatesVC(&host);
        view->setGeometry(host.rect());
        view->show();
        return view;
    }

    QWidget host;
    // Its value is never read; only its address is used, as the observer key.
    int recorder = 0;
    QStringList posted;
};

} // namespace

TEST_F(NoDuplicatesVCTest, SlidesIntoPlaceAndFillsItsLabels) {
    NoDuplicatesVC* view = makeView();
    view->showViewAnimatiedWithFoldersArrayAndScannedFiles(
        {QStringLiteral("/home/u/Pictures"), QStringLiteral("/home/u/Music")}, 1234567);
    AnimationClock::instance().flush();
    // With instant animation the slide ends at the host's origin.
    EXPECT_EQ(view->pos(), QPoint(0, 0));
    EXPECT_EQ(view->label2()->plainString(),
              QStringLiteral("The folder Pictures and Music were scanned."));
    EXPECT_EQ(view->label3()->plainString(), QStringLiteral("1 234 567 files checked."));
    // The sentence stands 40 points under the heading, the lines under it 30 apart (y up).
    const int headingBottom = view->label1()->geometry().bottom() + 1;
    // y() is the top edge, and QRect::bottom() is one pixel above the next row, hence the + 1
    // above.
    EXPECT_EQ(view->label2()->y(), headingBottom + 40);
    EXPECT_EQ(view->label3()->geometry().bottom(), view->label2()->geometry().bottom() + 30);
    EXPECT_EQ(view->label4()->geometry().bottom(), view->label3()->geometry().bottom() + 30);
    // The sentence is centred.
    EXPECT_LE(std::abs(view->label2()->geometry().center().x() - view->width() / 2), 1);
}

// Chosen folders that lie in places the skip lists exclude were not compared: the view says
// which, never calls them unique, and when no folder was compared its heading says so.
TEST_F(NoDuplicatesVCTest, ChosenFoldersTheSkipListsLeftOutAreSaidNeverCalledUnique) {
    // skipped lists chosen folders left out entirely, and partly lists those left out except for
    // the desktop's mounts. The heading reads "Nothing was compared" only when every chosen folder
    // is in skipped. The sentence names only the folders that were compared.
    struct Case {
        QStringList folders;
        QStringList skipped;
        QStringList partly;
        UnreadableItems unreadable;
        QString heading;
        QString sentence;
        QString line;
    };
    const QString found = QStringLiteral("No duplicates found");
    const QString nothing = QStringLiteral("Nothing was compared");
    // The second case chooses "/home/u/.cache/" with a trailing slash, and it still matches the
    // skipped "/home/u/.cache". In the case after the "/a", "/b", "/c" one, {1, 0, {...}} is one
    // unreadable folder, no unreadable files, and its path, and the line then joins the unreadable
    // count and the skip list into one sentence.
    const Case cases[] = {
        {{"/run/systemd"},
         {"/run/systemd"},
         {},
         {},
         nothing,
         "The folder systemd was not scanned.",
         "The skip list leaves this folder out: none of its files was compared."},
        {{"/home/u/.cache/"},
         {"/home/u/.cache"},
         {},
         {},
         nothing,
         "The folder .cache was not scanned.",
         "The skip list leaves this folder out: none of its files was compared."},
        {{"/usr/share", "/srv/backup"},
         {"/usr/share", "/srv/backup"},
         {},
         {},
         nothing,
         "The folder share and backup were not scanned.",
         "The skip list leaves these folders out: none of their files was compared."},
        {{"/usr/share", "/home/u"},
         {"/usr/share"},
         {},
         {},
         found,
         "The folder u was scanned.",
         "The skip list leaves out share: its files were not compared."},
        {{"/x/thumbs", "/x/Unique"},
         {"/x/thumbs"},
         {},
         {},
         found,
         "The folder Unique was scanned.",
         "The skip list leaves out thumbs: its files were not compared."},
        {{"/a", "/b", "/c"},
         {"/b", "/c"},
         {},
         {},
         found,
         "The folder a was scanned.",
         "The skip list leaves out 2 of these folders: their files were not compared."},
        {{"/usr/share", "/home/u"},
         {"/usr/share"},
         {},
         {1, 0, {"/home/u/locked"}},
         found,
         "The folder u was scanned.",
         "1 folder could not be read, and the skip list leaves out share: they were not "
         "compared."},
        // A chosen runtime folder walked for the desktop's mounts in it alone.
        {{"/run/user/1000"},
         {},
         {"/run/user/1000"},
         {},
         found,
         "The folder 1000 was scanned.",
         "The skip list leaves out the runtime files in 1000: they were not compared."},
        {{"/run/user/1000", "/srv/backup"},
         {"/srv/backup"},
         {"/run/user/1000"},
         {},
         found,
         "The folder 1000 was scanned.",
         "The skip list leaves out backup and the runtime files in 1000: they were not "
         "compared."},
        {{"/home/u"},
         {},
         {},
         {},
         found,
         "The folder u was scanned.",
         "Every file in these folders is unique."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folders.join(' ').toStdString());
        NoDuplicatesVC* view = makeView();
        // The arguments after the folders are the checked-file count, whether the scan was
        // stopped, the unreadable items, the skipped folders and the partly skipped ones.
        view->showViewAnimatiedWithFoldersArrayAndScannedFiles(c.folders, 10, false, c.unreadable,
                                                               c.skipped, c.partly);
        EXPECT_EQ(view->label1()->plainString(), c.heading);
        EXPECT_EQ(view->label2()->plainString(), c.sentence);
        EXPECT_EQ(view->label4()->plainString(), c.line);
        // The tool tip names each folder left out, by its whole path.
        for (const QString& skipped : c.skipped)
            EXPECT_TRUE(view->label4()->toolTip().contains(skipped));
        // Deleted so that the next case's view is the only one in the host.
        delete view;
    }
    // A stopped scan says so first.
    NoDuplicatesVC* view = makeView();
    // When the scan was stopped, the stop line replaces the skip-list line. The heading also stays
    // "No duplicates found" even though the one chosen folder was skipped.
    view->showViewAnimatiedWithFoldersArrayAndScannedFiles({QStringLiteral("/usr")}, 10, true, {},
                                                           {QStringLiteral("/usr")});
    EXPECT_EQ(view->label4()->plainString(),
              QStringLiteral("The scan was stopped before every file was compared."));
    EXPECT_EQ(view->label1()->plainString(), found);
    delete view;
}

TEST_F(NoDuplicatesVCTest, MinimalSizeNoteShowsOnlyForAManualSize) {
    struct Case {
        bool automatic;
        quint64 size;
        bool shown;
    } cases[] = {{true, 1048576, false}, {false, 0, false}, {false, 1048576, true}};
    for (const Case& c : cases) {
        Settings::setDefineMinimalDuplicatesFileSizeAutomatically(c.automatic);
        Settings::setMinDuplicatesFileSize(c.size);
        NoDuplicatesVC* view = makeView();
        view->showViewAnimatiedWithFoldersArrayAndScannedFiles({QStringLiteral("/tmp")}, 1);
        // isVisibleTo checks visibility relative to the view itself, independent of whether any
        // window is shown.
        EXPECT_EQ(view->minimalDupsSizeView()->isVisibleTo(view), c.shown) << c.size;
        if (c.shown) {
            EXPECT_EQ(view->label5()->plainString(),
                      QStringLiteral("*Minimal duplicates file size is 1.05\u00A0MB."));
        }
        delete view;
    }
}

// Two clicks and a direct call must still post the pair of notifications only once, after which
// the button reports itself disabled.
TEST_F(NoDuplicatesVCTest, NewScanPostsItsTwoNotificationsOnceAndRescanAsksForARestart) {
    NoDuplicatesVC* view = makeView();
    view->showViewAnimatiedWithFoldersArrayAndScannedFiles({QStringLiteral("/tmp")}, 3);
    view->newScanButton()->click();
    view->newScanButton()->click();
    view->newScanButtonPressed();
    EXPECT_EQ(posted, (QStringList{QStringLiteral("NoDuplicatesMore"),
                                   QStringLiteral("BackToWelcomeScreen")}));
    EXPECT_TRUE(view->newScanButton()->disabled());
    posted.clear();
    view->rescanButton()->click();
    EXPECT_EQ(posted, QStringList{QStringLiteral("RestartScan")});

    // The change link opens a new preferences window at every press, modal in front.
    view->changeButton()->click();
    // QPointer turns null once its window is destroyed, so the wait at the end shows that closing
    // each preferences window also destroys it.
    QPointer<PreferencesWC> first = view->preferencesController();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowModality(), Qt::ApplicationModal);
    view->changeButton()->click();
    QPointer<PreferencesWC> second = view->preferencesController();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    first->close();
    second->close();
    EXPECT_TRUE(TestSupport::waitFor([&] { return !first && !second; }));
}

namespace {

// Carries the tree's path from the root parent to the child test that runs as an ordinary user.
const char* const kUnreadableTreeVariable = "SORVANTA_NO_DUPLICATES_UNREADABLE_TREE";

// A real scan of `tree`, which holds one folder and one file its user may not read (the file
// alike with another, its copy so missed), and the view it leads to: it counts both and its
// tool tip names both, a name with markup in it shown as the text it is.
void expectUnreadableFolderSaid(const QByteArray& tree) {
    // The listener's told counter rises when the scan reports back; the wait allows up to 30
    // seconds.
    auto listener = std::make_shared<ScanResultListener>();
    auto scanner = FoldersScanner::create({tree}, listener);
    scanner->startScanAndUseMinimalFileSize(0);
    ASSERT_TRUE(TestSupport::waitFor([&] { return listener->told == 1; }, 30000));
    // All three files hold the same text, but only one.txt can be read, so no group forms.
    ASSERT_TRUE(listener->container->getAllFilesGroups().empty());
    // The scanner and the container it filled must agree on the unreadable-folder count.
    EXPECT_EQ(scanner->getCountOfUnreadableFolders(), 1u);
    EXPECT_EQ(listener->container->getCountOfUnreadableFolders(), 1u);
    const UnreadableItems unreadable = listener->container->getUnreadableItems();
    EXPECT_EQ(unreadable.folders, 1u);
    EXPECT_EQ(unreadable.files, 1u);

    // Set here because this helper runs outside the fixture, and put back to Real at the end.
    AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
    QWidget host;
    host.resize(990, 590);
    auto* view = new NoDuplicatesVC(&host);
    view->setGeometry(host.rect());
    // Passes the scanner's own checked count, stopped flag and unreadable items, as the scan
    // screen would.
    view->showViewAnimatiedWithFoldersArrayAndScannedFiles(
        {QFile::decodeName(tree)}, scanner->getCountOfCheckedFiles(), scanner->wasStopped(),
        scanner->getUnreadableItems());
    EXPECT_EQ(view->label4()->plainString(),
              QStringLiteral("1 folder and 1 file could not be read: they were not compared."));
    const QString tip = view->label4()->toolTip();
    EXPECT_TRUE(tip.contains(QFile::decodeName(tree + "/locked"))) << tip.toStdString();
    // The tool tip is HTML, so the "<b>" in the file name must appear escaped. Rendering it
    // through QTextDocument then shows the literal name rather than bold text.
    EXPECT_TRUE(
        tip.contains(QFile::decodeName(tree) + QStringLiteral("/&lt;b&gt;closed&lt;/b&gt;.txt")))
        << tip.toStdString();
    QTextDocument shown;
    shown.setHtml(tip);
    EXPECT_TRUE(shown.toPlainText().contains(QStringLiteral("<b>closed</b>.txt")));
    AnimationClock::instance().setMode(AnimationClock::Mode::Real);
}

} // namespace

TEST(NoDuplicatesScanTest, AnUnreadableFolderKeepsTheViewFromClaimingUniqueness) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray tree = QFile::encodeName(dir.path());
    ASSERT_TRUE(TestSupport::writeFile(tree + "/one.txt", "only one of its kind"));
    ASSERT_TRUE(TestSupport::writeFile(tree + "/locked/two.txt", "only one of its kind"));
    ASSERT_TRUE(TestSupport::writeFile(tree + "/<b>closed</b>.txt", "only one of its kind"));
    // Mode 0 makes the folder unlistable and the file unreadable for anyone but root, while the
    // tree itself stays 0755 so the scanner can enter it.
    ASSERT_EQ(::chmod((tree + "/locked").constData(), 0), 0);
    ASSERT_EQ(::chmod((tree + "/<b>closed</b>.txt").constData(), 0), 0);
    ASSERT_EQ(::chmod(tree.constData(), 0755), 0);
    if (::geteuid() != 0) {
        expectUnreadableFolderSaid(tree);
        ::chmod((tree + "/locked").constData(), 0755);
        return;
    }
    // Root reads every folder: the scan runs as an ordinary user, in a child.
    const TestSupport::ChildTest child = TestSupport::runTestAsNobody(
        "NoDuplicatesScanTest.DISABLED_AsAnotherUser", {{kUnreadableTreeVariable, tree}});
    ::chmod((tree + "/locked").constData(), 0755);
    ASSERT_TRUE(child.ran) << child.whyNot.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    // Without this check, a child whose filter matched no test would also exit with 0.
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
}

// The child of the test above.
TEST(NoDuplicatesScanTest, DISABLED_AsAnotherUser) {
    const QByteArray tree = qgetenv(kUnreadableTreeVariable);
    ASSERT_FALSE(tree.isEmpty());
    // Run as root, the child could read the locked entries and its expectations would fail for
    // that reason alone.
    ASSERT_NE(::geteuid(), 0u);
    expectUnreadableFolderSaid(tree);
}

TEST_F(NoDuplicatesVCTest, TabReachesTheLinkAndTheButtonRingedAndTheKeysPressThem) {
    NoDuplicatesVC* view = makeView();
    view->showViewAnimatiedWithFoldersArrayAndScannedFiles({QStringLiteral("/tmp")}, 3);
    // Keyboard focus only moves inside the active window, so the host is activated first.
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QList<QWidget*> visited;
    for (int i = 0; i < 4; ++i) {
        QWidget* before = QApplication::focusWidget();
        // On the first Tab nothing has focus yet, so the key goes to the host.
        QTest::keyClick(before ? before : &host, Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        // The focus ring may follow the focus only later, so the test waits for it to reach the
        // new widget.
        ASSERT_TRUE(TestSupport::waitFor(
            [&] { return FocusRing::ring() && FocusRing::ring()->target() == focus; }));
        EXPECT_TRUE(FocusRing::ring()->isVisible());
        visited << focus;
    }
    EXPECT_TRUE(visited.contains(view->rescanButton()));
    EXPECT_TRUE(visited.contains(view->newScanButton()));
    // The change link stays hidden because TearDown left the size automatic.
    EXPECT_FALSE(visited.contains(view->changeButton())) << "hidden with an automatic size";

    view->rescanButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view->rescanButton(), Qt::Key_Return);
    EXPECT_EQ(posted, QStringList{QStringLiteral("RestartScan")});
    posted.clear();
    view->newScanButton()->setFocus(Qt::TabFocusReason);
    // Return presses the rescan button and Space presses the new-scan button, the same as a mouse
    // click.
    QTest::keyClick(view->newScanButton(), Qt::Key_Space);
    EXPECT_EQ(posted, (QStringList{QStringLiteral("NoDuplicatesMore"),
                                   QStringLiteral("BackToWelcomeScreen")}));
    // Pressed once, the button swallows presses, the keys' as the mouse's, and Tab passes it.
    posted.clear();
    QTest::keyClick(view->newScanButton(), Qt::Key_Space);
    EXPECT_TRUE(posted.isEmpty());
    // Once pressed, the button drops out of the Tab chain by taking Qt::NoFocus.
    EXPECT_EQ(view->newScanButton()->focusPolicy(), Qt::NoFocus);
}
