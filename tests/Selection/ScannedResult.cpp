/*
 * Builds a real scan result for selection tests from a tree written under a "root" folder inside a
 * temporary directory. Files are written and optionally given modification times. A FoldersScanner
 * then scans the root, and the container its listener hands back becomes the duplicates manager's
 * current one; the destructor unhooks it only if it is still current. Lookups chain from relative
 * path to file-tree node, to that node's copy, to the copy's group. selected() and relative() turn
 * copies back into sorted paths relative to the root. SelectionNotificationCounter registers with
 * the default notification center under its own address and unregisters when destroyed.
 */
#include "ScannedResult.h"

#include "ScanResultListener.h"
#include "TestSupport.h"

#include "Categories/AppNotification.h"
#include "FileTree/FileSystemItem.h"
#include "Platform/NotificationCenter.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesManager.h"
#include "Scanner/FoldersScanner.h"
#include "Scanner/FoldersScannerListener.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/time.h>

namespace {} // namespace

ScannedResult::ScannedResult() {
    m_root = QFile::encodeName(m_dir.path()) + "/root";
}

ScannedResult::~ScannedResult() {
    // Clears the shared manager only while it still holds this fixture's container, so a container
    // installed later by another fixture is left alone.
    if (DuplicatesManager::sharedManager().duplicateContainer() == m_container)
        DuplicatesManager::sharedManager().setDuplicateContainer(nullptr);
}

void ScannedResult::write(const std::vector<File>& files) {
    for (const File& file : files)
        TestSupport::writeFile(abs(file.path), file.content);
}

void ScannedResult::touch(const char* relative, const QDateTime& when) {
    const qint64 seconds = when.toSecsSinceEpoch();
    // Access and modification times both get the same whole seconds, so any sub-second part of
    // `when` is dropped.
    struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimes(abs(relative).constData(), times);
}

void ScannedResult::build(bool withFolders) {
    auto listener = std::make_shared<ScanResultListener>();
    auto scanner = FoldersScanner::create({m_root}, listener);
    scanner->enableSearchDuplicatesFoldersAndSimilars(withFolders);
    scanner->includeHiddenFiles(true);
    // A minimal size of 1 byte lets every non-empty file take part, while an empty file never
    // becomes a copy.
    scanner->startScanAndUseMinimalFileSize(1);
    // Waits up to 30000 ms for the listener's told count to be exactly 1; EXPECT rather than
    // ASSERT lets the test go on with whatever container the listener holds.
    const bool told = TestSupport::waitFor([&] { return listener->told == 1; }, 30000);
    EXPECT_TRUE(told) << "the scan of " << m_root.constData() << " did not complete";
    m_container = listener->container;
    DuplicatesManager::sharedManager().setDuplicateContainer(m_container);
}

FileSystemItem* ScannedResult::node(const char* relative) const {
    // Several nodes can match one path; the first is taken, and no match gives null.
    const auto nodes = m_container->findSystemItemWithPath(abs(relative));
    return nodes.isEmpty() ? nullptr : nodes.front();
}

std::shared_ptr<DuplicateItem> ScannedResult::item(const char* relative) const {
    FileSystemItem* found = node(relative);
    DuplicateItem* copy = found ? found->getDuplicateItem() : nullptr;
    // shared_from_this shares ownership of a copy that a shared_ptr already owns, rather than
    // wrapping the raw pointer a second time.
    return copy ? copy->shared_from_this() : nullptr;
}

std::shared_ptr<DuplicatesGroup> ScannedResult::group(const char* relative) const {
    const auto copy = item(relative);
    return copy ? copy->getGroup() : nullptr;
}

QList<QByteArray>
ScannedResult::relative(const std::vector<std::shared_ptr<DuplicateItem>>& items) const {
    QList<QByteArray> paths;
    for (const auto& copy : items)
        paths.append(copy->getFileItemPath().mid(m_root.size() + 1));
    std::sort(paths.begin(), paths.end());
    return paths;
}

QList<QByteArray> ScannedResult::selected() const {
    std::vector<std::shared_ptr<DuplicateItem>> items;
    // Only copies reached through a category's groups are collected.
    for (const auto& category : m_container->getCategories()) {
        for (const auto& group : category->getGroups()) {
            for (const auto& copy : group->getItems()) {
                if (copy->isSelected())
                    items.push_back(copy);
            }
        }
    }
    return relative(items);
}

SelectionNotificationCounter::SelectionNotificationCounter() {
    // The lambda captures this, so the destructor's removal, keyed by the same address, must run
    // before the counter is gone.
    NotificationCenter::defaultCenter().addObserver(
        static_cast<const void*>(this),
        AppNotification::DuplicateItemSelectionChangedNotificationName(),
        [this](const Notification&) { ++m_count; });
}

SelectionNotificationCounter::~SelectionNotificationCounter() {
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}
