// What removals cut short by the end of an earlier session left aside under private names:
// given its name back at start-up, and the user told, in an alert and by the real
// application started anew.
#include "Shell/InterruptedRemovals.h"
#include "Removal/ClaimJournal.h"
#include "Removal/ScannedCopy.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Notes in the journal folder `state` a claim of the folder copy `path` as `claimedName` and
// makes it, as a removal ended right after its claim leaves it.
void claimAsAnEndedRemovalWould(const QByteArray& state, const QByteArray& path,
                                const QByteArray& claimedName) {
    struct stat item {
    }, parent{};
    ASSERT_EQ(::lstat(path.constData(), &item), 0);
    ASSERT_EQ(::stat(path.left(path.lastIndexOf('/')).constData(), &parent), 0);
    ScannedCopy copy;
    copy.path = path.toStdString();
    copy.isFolder = true;
    copy.device = std::uint64_t(item.st_dev);
    copy.inode = std::uint64_t(item.st_ino);
    copy.parentDevice = std::uint64_t(parent.st_dev);
    copy.parentInode = std::uint64_t(parent.st_ino);
    {
        ClaimJournal journal(state);
        int error = 0;
        ASSERT_NE(journal.noteClaim(copy, claimedName.toStdString(), &error), 0u) << error;
        // Its process ends here, the claim never settled.
    }
    const QByteArray claimed = path.left(path.lastIndexOf('/')) + '/' + claimedName;
    ASSERT_EQ(::rename(path.constData(), claimed.constData()), 0);
}

class InterruptedRemovalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_root = QFile::encodeName(QDir(m_dir.path()).canonicalPath());
    }
    QByteArray path(const QByteArray& relative) const { return m_root + '/' + relative; }
    static bool exists(const QByteArray& at) {
        struct stat st {};
        return ::lstat(at.constData(), &st) == 0;
    }

    QTemporaryDir m_dir;
    QByteArray m_root;
};

TEST_F(InterruptedRemovalsTest, TheAlertAtStartSaysWhatWasPutBackAndWhereTheRestLies) {
    const QByteArray state = ClaimJournal::defaultFolder();
    ASSERT_TRUE(TestSupport::writeFile(path("album/a.jpg"), "a"));
    ASSERT_TRUE(TestSupport::writeFile(path("photos/b.jpg"), "b"));
    claimAsAnEndedRemovalWould(state, path("album"), ".tarvique-claim-00000000000000a1");
    claimAsAnEndedRemovalWould(state, path("photos"), ".tarvique-claim-00000000000000b2");
    // Something else took the second one's name meanwhile.
    ASSERT_TRUE(TestSupport::writeFile(path("photos/new.txt"), "new"));

    QWidget window;
    window.resize(600, 400);
    window.show();
    bool looked = false;
    InterruptedRemovals::lookAtStart(&window, [&] { looked = true; });
    ASSERT_TRUE(TestSupport::waitFor([&] { return looked; }, 20000));
    auto* alert = window.findChild<QMessageBox*>(QStringLiteral("interruptedRemovalsAlert"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("An earlier removal was cut short"));
    // A line for each, in the order the journals are found.
    QStringList lines = alert->informativeText().split(QLatin1Char('\n'));
    lines.sort();
    EXPECT_EQ(lines, QStringList({QStringLiteral("\"album\" was put back under its name in \"%1\".")
                                      .arg(QFile::decodeName(m_root)),
                                  QStringLiteral("What is left of \"photos\" lies at \"%1/"
                                                 ".tarvique-claim-00000000000000b2\".")
                                      .arg(QFile::decodeName(m_root))}));
    EXPECT_TRUE(exists(path("album/a.jpg")));
    EXPECT_TRUE(exists(path(".tarvique-claim-00000000000000b2/b.jpg")));
    EXPECT_TRUE(exists(path("photos/new.txt")));
    alert->close();

    // Told once: the next start finds nothing and says nothing.
    looked = false;
    InterruptedRemovals::lookAtStart(&window, [&] { looked = true; });
    ASSERT_TRUE(TestSupport::waitFor([&] { return looked; }, 20000));
    EXPECT_FALSE(window.findChild<QMessageBox*>(QStringLiteral("interruptedRemovalsAlert")));
}

// The real application, started anew with a home whose state holds a claim never settled.
TEST_F(InterruptedRemovalsTest, TheApplicationPutsItBackWhenItStarts) {
    const QByteArray home = path("home");
    for (const char* name : {"config", "data", "cache", "runtime"})
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(home + '/' + name)));
    QFile::setPermissions(QFile::decodeName(home + "/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(TestSupport::writeFile(path("tree/album/a.jpg"), "a"));
    // Where the application keeps its state without $XDG_STATE_HOME.
    claimAsAnEndedRemovalWould(home + "/.local/state/Velquor/Sorvanta/claims", path("tree/album"),
                               ".tarvique-claim-0123456789abcdef");
    ASSERT_FALSE(exists(path("tree/album")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QFile::decodeName(home));
    env.remove(QStringLiteral("XDG_STATE_HOME"));
    for (const char* name : {"config", "data", "cache"})
        env.insert(QStringLiteral("XDG_%1_HOME").arg(QString::fromLatin1(name).toUpper()),
                   QFile::decodeName(home + '/' + name));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QFile::decodeName(home + "/runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess application;
    application.setProcessEnvironment(env);
    application.start(QStringLiteral(SORVANTA_APPLICATION_PATH), {});
    ASSERT_TRUE(application.waitForStarted(10000));
    const bool back = TestSupport::waitFor([&] { return exists(path("tree/album/a.jpg")); }, 20000);
    application.terminate();
    application.waitForFinished(10000);
    EXPECT_TRUE(back) << "the copy was not put back at start";
    EXPECT_FALSE(exists(path("tree/.tarvique-claim-0123456789abcdef")));
}

} // namespace
