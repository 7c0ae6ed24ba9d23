// Scans with the default skip lists in a mount namespace of the test's own, through the main
// window: a disk the desktop mounted for the user below /run is compared, and a chosen folder
// of the system's runtime state is said to be left out on the screen that ends the scan and
// in the results' bottom bar, never reported as free of duplicates; so are the runtime files
// of a chosen folder walked only for the desktop's mounts in it.
#include "Browser/Frame/DuplicateBottombarVC.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Categories/Settings.h"
#include "Platform/UserDefaults.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesManager.h"
#include "Screens/AttributedText.h"
#include "Screens/NoDuplicatesVC.h"
#include "Screens/ScanScreenVC.h"
#include "Shell/WindowController.h"
#include "TestSupport.h"
#include "Toolkit/AnimationClock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const char* const kRunVariable = "SORVANTA_SKIP_LIST_FLOW_RUN";

class SkipListFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
        Settings::setShowRestartScanMessage(false);
        Settings::setShowNewScanMessage(false);
        Settings::setDefineMinimalDuplicatesFileSizeAutomatically(false);
        Settings::setMinDuplicatesFileSize(1);
        for (const char* key : {Settings::Key::excludeFolders, Settings::Key::excludeFiles,
                                Settings::Key::excludeExtensions})
            UserDefaults::standardUserDefaults().removeObject(QString::fromLatin1(key));
        m_window = std::make_unique<WindowController>();
        m_window->setTerminateHandler([] {});
        m_window->show();
        m_window->windowDidLoad();
    }

    void TearDown() override {
        m_window.reset();
        QApplication::processEvents();
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
    }

    std::unique_ptr<WindowController> m_window;
};

} // namespace

TEST_F(SkipListFlowTest, TheDesktopsDiskIsComparedAndAChosenFolderOfTheRuntimeStateIsSaid) {
    // The window of this process is not used: the child shows its own.
    const TestSupport::ChildTest child =
        TestSupport::runTestWithMounts("SkipListFlowTest.DISABLED_InAPrivateNamespace",
                                       {{kRunVariable, "/run"}}, {{"tmpfs", "/run", {}}});
    if (!child.ran)
        GTEST_SKIP() << child.whyNot.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
}

// The child of the test above: /run is a tmpfs of its own, and a removable disk is mounted at
// /run/media/<user>/STICK as udisks mounts one.
TEST_F(SkipListFlowTest, DISABLED_InAPrivateNamespace) {
    ASSERT_EQ(qgetenv(kRunVariable), QByteArray("/run"));
    const passwd* entry = ::getpwuid(::geteuid());
    const QByteArray stick = "/run/media/" + QByteArray(entry ? entry->pw_name : "user") + "/STICK";
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(stick)));
    ASSERT_EQ(::mount("tmpfs", stick.constData(), "tmpfs", 0, nullptr), 0);
    ASSERT_TRUE(TestSupport::writeFile(stick + "/DCIM/a.jpg", QByteArray(3000, 'a')));
    ASSERT_TRUE(TestSupport::writeFile(stick + "/backup/a.jpg", QByteArray(3000, 'a')));
    ASSERT_TRUE(TestSupport::writeFile("/run/systemd/state/s.dat", QByteArray(3000, 's')));
    ASSERT_TRUE(TestSupport::writeFile("/run/systemd/s-copy.dat", QByteArray(3000, 's')));

    // Only the runtime folder: nothing was compared, and nothing counted as checked.
    m_window->startScanFolders({QStringLiteral("/run/systemd")});
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return m_window->scanScreenController() &&
               m_window->scanScreenController()->noDuplicatesController();
    }));
    const NoDuplicatesVC* view = m_window->scanScreenController()->noDuplicatesController();
    EXPECT_EQ(view->label1()->plainString(), QStringLiteral("Nothing was compared"));
    EXPECT_EQ(view->label3()->plainString(), QStringLiteral("0 files checked."));
    EXPECT_EQ(view->label4()->plainString(),
              QStringLiteral("The skip list leaves this folder out: none of its files was "
                             "compared."));
    EXPECT_TRUE(view->label4()->toolTip().contains(QStringLiteral("/run/systemd")));

    // The user's own runtime folder, chosen: it is walked for the desktop's mounts in it alone
    // (here one file there), and its runtime files are said to be left out, never the folder
    // to be free of duplicates.
    const QByteArray user = "/run/user/" + QByteArray::number(::geteuid());
    const QString uid = QString::number(::geteuid());
    ASSERT_TRUE(TestSupport::writeFile(user + "/gvfs/smb-share/a.jpg", QByteArray(3000, 'g')));
    ASSERT_TRUE(TestSupport::writeFile(user + "/pulse/c.dat", QByteArray(3000, 'c')));
    ASSERT_TRUE(TestSupport::writeFile(user + "/c-copy.dat", QByteArray(3000, 'c')));
    m_window->startScanFolders({QFile::decodeName(user)});
    ASSERT_TRUE(TestSupport::waitFor([&] {
        const ScanScreenVC* scan = m_window->scanScreenController();
        const NoDuplicatesVC* noDuplicates = scan ? scan->noDuplicatesController() : nullptr;
        return noDuplicates &&
               noDuplicates->foldersArray().value(0).startsWith(QFile::decodeName(user));
    }));
    const NoDuplicatesVC* runtime = m_window->scanScreenController()->noDuplicatesController();
    EXPECT_EQ(runtime->label1()->plainString(), QStringLiteral("No duplicates found"));
    EXPECT_EQ(runtime->label2()->plainString(),
              QStringLiteral("The folder %1 was scanned.").arg(uid));
    EXPECT_EQ(runtime->label3()->plainString(), QStringLiteral("1 file checked."));
    EXPECT_EQ(runtime->label4()->plainString(),
              QStringLiteral("The skip list leaves out the runtime files in %1: they were not "
                             "compared.")
                  .arg(uid));

    // The disk and the two folders: the disk's pair and the mount's pair are found (the pair
    // of runtime files is not), and the results' bottom bar says what was left out.
    ASSERT_TRUE(TestSupport::writeFile(user + "/gvfs/smb-share/b.jpg", QByteArray(3000, 'g')));
    m_window->startScanFolders(
        {QFile::decodeName(stick), QStringLiteral("/run/systemd"), QFile::decodeName(user)});
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return m_window->selectDuplicatesController() &&
               m_window->selectDuplicatesController()->resultsViewShown();
    }));
    const auto container = DuplicatesManager::sharedManager().duplicateContainer();
    ASSERT_TRUE(container);
    ASSERT_EQ(container->getAllFilesGroups().size(), 2u);
    for (const auto& group : container->getAllFilesGroups()) {
        EXPECT_EQ(group->getItems().size(), 2u);
        EXPECT_FALSE(group->getFirstItem()->getFileItemPath().endsWith(".dat"));
    }
    const QLabel* note =
        m_window->selectDuplicatesController()->duplicatesBottombar()->unreadableFoldersLabel();
    ASSERT_TRUE(TestSupport::waitFor([&] { return !note->isHidden(); }));
    EXPECT_EQ(
        note->text(),
        QStringLiteral("The skip list left out systemd and the runtime files in %1.").arg(uid));
    EXPECT_TRUE(note->toolTip().contains(QStringLiteral("/run/systemd")));
    EXPECT_TRUE(note->toolTip().contains(QFile::decodeName(user)));
}
