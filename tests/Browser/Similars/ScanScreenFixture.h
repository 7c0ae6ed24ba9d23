/*
 * Test fixture for screen tests that runs the real scanner over files written into a temporary
 * folder, then makes the resulting container the shared manager's current result. SetUp resets the
 * settings and puts the animation clock on manual time. Tests write files with write and content,
 * then call scan or scanAndShowSimilars; the latter also builds the results screen and presses
 * through to its similar-folders pickers. TearDown works in reverse: it closes any popup, finishes
 * animations, destroys the screen before the manager's container is cleared, and then returns the
 * clock to real time.
 */
#pragma once

#include "ScanResultListener.h"
#include "TestSupport.h"

#include "Browser/Common/AllowRemovingAllCopiesWC.h"
#include "Browser/Frame/DuplicateToolbarVC.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/Similars/FolderPickerVC.h"
#include "Browser/Similars/HeapsPickerVC.h"
#include "Categories/Settings.h"
#include "FileTree/FileSystemItem.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesManager.h"
#include "Scanner/FoldersScanner.h"
#include "Selection/SettingsRestore.h"
#include "Toolkit/AnimationClock.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <random>

// A real scan of files written into a temporary folder, with the similar folders searched
// for, made the current result and shown on a results screen in its similar-folders state.
// Animations run on the manual clock.
class ScanScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        restoreSettings();
        AnimationClock::instance().setMode(AnimationClock::Mode::Manual);
    }
    void TearDown() override {
        if (auto* popup = AllowRemovingAllCopiesWC::existingController())
            popup->close();
        // Advancing the manual clock lets any animation still running reach its end before the
        // screen it drives is destroyed.
        AnimationClock::instance().advance(1000);
        screen.reset();
        QCoreApplication::processEvents();
        // The manager drops its container before the fixture's own reference is released.
        DuplicatesManager::sharedManager().setDuplicateContainer(nullptr);
        container.reset();
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
        restoreSettings();
        TestSupport::spinFor(20);
    }
    // The settings restore leaves the lists' sort alone.
    static void restoreSettings() {
        Settings::restoreDefaultsForAllSettings();
        // These two lines set the sort explicitly, so each test starts from size, descending.
        Settings::setSortType(Settings::SortTypeSize);
        Settings::setSortDirection(Settings::SortDirectionDescending);
    }

    QByteArray root() const { return QFile::encodeName(m_dir.path()); }
    void write(const QByteArray& relative, const QByteArray& bytes) {
        ASSERT_TRUE(TestSupport::writeFile(root() + '/' + relative, bytes));
    }
    // |size| bytes from |seed|: equal seeds give equal bytes.
    static QByteArray content(int seed, int size) {
        // Seeds are mixed before seeding the generator; mt19937 is deterministic, so one seed
        // always yields the same bytes.
        std::mt19937 random(std::uint32_t(seed) * 2654435761u + 17);
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char(random() & 0xff);
        return bytes;
    }

    // Scans |roots| (the root folder when none).
    void scan(const QList<QByteArray>& roots = {}) {
        auto listener = std::make_shared<ScanResultListener>();
        auto scanner =
            FoldersScanner::create(roots.isEmpty() ? QList<QByteArray>{root()} : roots, listener);
        scanner->enableSearchDuplicatesFoldersAndSimilars(true);
        // A minimal size of 1 keeps files of only a few bytes in the scan.
        scanner->startScanAndUseMinimalFileSize(1);
        // The scan counts as done once the listener has been told exactly once, within 30 seconds.
        ASSERT_TRUE(TestSupport::waitFor([&] { return listener->told == 1; }, 30000));
        container = listener->container;
        ASSERT_TRUE(container);
        DuplicatesManager::sharedManager().setDuplicateContainer(container);
    }
    // Scans, makes the results screen and enters its similar-folders state.
    void scanAndShowSimilars(const QList<QByteArray>& roots = {}) {
        scan(roots);
        screen = std::make_unique<SelectDuplicatesVC>();
        screen->resize(1200, 713);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        screen->pressOverviewButton();
        // Each advance runs the screen's transition to its end on the manual clock before the next
        // press.
        AnimationClock::instance().advance(1500);
        screen->duplicatesToolbar()->heapsButtonPressed(screen->duplicatesToolbar()->heapsButton());
        AnimationClock::instance().advance(1000);
        ASSERT_TRUE(screen->folderPickerVC() && screen->heapsPickerVC());
    }
    // The copy at |relative| below the root.
    std::shared_ptr<DuplicateItem> copy(const QByteArray& relative) const {
        const auto nodes = container->findSystemItemWithPath(root() + '/' + relative);
        // Only the first node found for the path is used; no node, or a node without a duplicate
        // item, gives nullptr.
        DuplicateItem* found = nodes.isEmpty() ? nullptr : nodes.front()->getDuplicateItem();
        return found ? found->shared_from_this() : nullptr;
    }

    std::shared_ptr<DuplicatesContainer> container;
    std::unique_ptr<SelectDuplicatesVC> screen;

private:
    QTemporaryDir m_dir;
};
