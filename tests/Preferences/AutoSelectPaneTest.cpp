/*
 * Tests the auto-select preferences pane, which edits the Always Select and Never Select folder
 * lists kept in Settings. The fixture makes folders x, y and x/inner in a temporary directory,
 * opens a preferences window and takes its auto-select pane. The tests reach the lists through the
 * window's entry points, drops on the pane, double-click editing and the remove button. They check
 * that a folder already in the other list raises a conflict sheet. While that sheet is up the pane
 * shows the change, but Settings holds it only after OK, and Cancel leaves the settings file byte
 * for byte as it was.
 */
#include "PreferencesFixture.h"

#include "Preferences/PreferencesAutoSelectView.h"
#include "Preferences/PreferencesMainView.h"
#include "Preferences/PreferencesWC.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Auto = PreferencesAutoSelectView;

struct AutoSelectPaneTest : PreferencesFixture {
    void SetUp() override {
        PreferencesFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        // x/inner lies inside x; one test relies on this for a nested folder that is no conflict.
        for (const char* name : {"x", "y", "x/inner"})
            ASSERT_TRUE(QDir(dir.path()).mkpath(QLatin1String(name)));
        window = std::make_unique<PreferencesWC>();
        window->show();
        // The pane belongs to the window, so the raw pointer is valid only until TearDown resets
        // the window.
        pane = window->mainView()->autoSelectView();
    }
    void TearDown() override {
        window.reset();
        PreferencesFixture::TearDown();
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    std::unique_ptr<PreferencesWC> window;
    PreferencesAutoSelectView* pane = nullptr;
};

// false sends the folder to the Never Select list. Downloads is already in Always Select by
// default, which raises the sheet.
TEST_F(AutoSelectPaneTest, TheEntryPointRaisesTheConflictSheetAndOkMovesTheFolder) {
    const QString downloads = QDir::homePath() + QStringLiteral("/Downloads");
    ASSERT_EQ(Settings::autoAlwaysSelectFolders(), QStringList{downloads});
    window->addFolderToAlwaysSelectList(false, downloads);
    EXPECT_EQ(window->mainView()->currentView(), pane);
    EXPECT_EQ(pane->selectedType(), Auto::AutoSelectListNever);
    QMessageBox* alert = pane->conflictAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("This folder already added to Always Select list"));
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("Do you want to remove this folder from Always Select list and add "
                             "it to Never Select list?"));
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    // The sheet comes down below the window's top band.
    EXPECT_EQ(alert->y(), window->y() + 80);
    // While the sheet is up the table shows the change, unsaved.
    EXPECT_TRUE(pane->shownList().contains(downloads));
    EXPECT_FALSE(Settings::autoNeverSelectFolders().contains(downloads));

    // The first button is the one that accepts the move; the Settings checks after it show the
    // move took place.
    alert->buttons().first()->click();
    EXPECT_FALSE(pane->conflictAlert());
    EXPECT_TRUE(Settings::autoAlwaysSelectFolders().isEmpty());
    // The moved folder is appended after the default Never Select folders.
    QStringList never = Settings::createDefaultNeverSelectFoldersArray() << downloads;
    EXPECT_EQ(Settings::autoNeverSelectFolders(), never);
    // The shown table ends with an empty row after the stored folders.
    EXPECT_EQ(pane->shownList(), never << QString());
    // The moved folder's row is chosen, after the defaults (if any).
    EXPECT_EQ(pane->selectedListRows(), QList<int>{int(never.indexOf(downloads))});
}

TEST_F(AutoSelectPaneTest, CancelDropsTheWholePendingChange) {
    Settings::setAutoAlwaysSelectFolders({path("x")});
    Settings::setAutoNeverSelectFolders({});
    pane->selectType(Auto::AutoSelectListNever);
    // Snapshot of the stored file, so the Cancel check below covers every key and not only the two
    // lists.
    const QByteArray before = settingsFileBytes();
    // One drop of two folders, one of them in the other list: one sheet for the drop.
    ASSERT_TRUE(pane->draggingEntered({path("x"), path("y")}, true));
    pane->draggingEnded({path("x"), path("y")});
    ASSERT_TRUE(pane->conflictAlert());
    EXPECT_EQ(pane->shownList(), (QStringList{path("x"), path("y"), QString()}));
    pane->conflictAnswered(false);
    EXPECT_FALSE(pane->conflictAlert());
    EXPECT_EQ(settingsFileBytes(), before);
    // Cancel drops y as well, though y had no conflict: the whole drop goes, leaving only the
    // empty row.
    EXPECT_EQ(pane->shownList(), QStringList{QString()});

    // The same drop answered with OK moves x and adds y.
    pane->draggingEnded({path("x"), path("y")});
    ASSERT_TRUE(pane->conflictAlert());
    pane->conflictAnswered(true);
    // OK takes x out of Always Select and adds both folders to Never Select in the order they were
    // dropped.
    EXPECT_EQ(Settings::autoNeverSelectFolders(), (QStringList{path("x"), path("y")}));
    EXPECT_TRUE(Settings::autoAlwaysSelectFolders().isEmpty());
}

// x/inner differs from x, so it goes into Never Select while x stays in Always Select, with no
// sheet. Unlike the conflict case, no row is left selected after the add.
TEST_F(AutoSelectPaneTest, AFolderInsideAListedFolderIsNoConflictAndRemoveNeverAsks) {
    Settings::setAutoAlwaysSelectFolders({path("x")});
    Settings::setAutoNeverSelectFolders({});
    window->addFolderToAlwaysSelectList(false, path("x/inner"));
    EXPECT_FALSE(pane->conflictAlert());
    EXPECT_EQ(Settings::autoNeverSelectFolders(), QStringList{path("x/inner")});
    EXPECT_EQ(Settings::autoAlwaysSelectFolders(), QStringList{path("x")});
    EXPECT_TRUE(pane->selectedListRows().isEmpty());

    pane->selectListRows({0});
    // Removing row 0, the only Never Select folder, empties the list without a sheet.
    pane->onPressRemoveButton();
    EXPECT_FALSE(pane->conflictAlert());
    EXPECT_TRUE(Settings::autoNeverSelectFolders().isEmpty());
}

TEST_F(AutoSelectPaneTest, TypedEntriesMustBeExistingFolders) {
    Settings::setAutoAlwaysSelectFolders({});
    pane->updateData();
    const QString file = dir.filePath(QStringLiteral("file.txt"));
    ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(file), "x"));
    // Row 0 is the empty row, since the list was just cleared; a double-click opens an edit field
    // on it.
    pane->rowWasDoubleClicked(0);
    ASSERT_TRUE(pane->editField());
    QTest::keyClicks(pane->editField(), file);
    QTest::keyClick(pane->editField(), Qt::Key_Return);
    // A file is no folder: Return keeps the edit.
    ASSERT_TRUE(pane->editField());
    EXPECT_TRUE(Settings::autoAlwaysSelectFolders().isEmpty());
    pane->editField()->setText(path("y"));
    QTest::keyClick(pane->editField(), Qt::Key_Return);
    // An existing folder is accepted: the edit field closes and the path is stored.
    EXPECT_FALSE(pane->editField());
    EXPECT_EQ(Settings::autoAlwaysSelectFolders(), QStringList{path("y")});
    // The same rule holds for drops: a plain file is refused on entry.
    EXPECT_FALSE(pane->draggingEntered({file}, true));
}

TEST_F(AutoSelectPaneTest, DescriptionsFollowTheListAndCarryNoReplacementCharacter) {
    QLabel* description = pane->descriptionLabel();
    EXPECT_EQ(description->text(), QStringLiteral("Choose folders for duplicates auto selection."));
    pane->selectType(Auto::AutoSelectListNever);
    EXPECT_EQ(description->text(),
              QStringLiteral("Choose folders to prevent duplicates auto selection."));
    // U+FFFC, the object replacement character, must not appear in the text.
    EXPECT_FALSE(description->text().contains(QChar(0xFFFC)));
}

} // namespace
