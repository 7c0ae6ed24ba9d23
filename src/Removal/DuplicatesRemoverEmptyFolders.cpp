#include "Removal/DuplicatesRemover.h"

#include "Platform/Dispatch.h"
#include "Removal/EmptyFolderCleanup.h"

#include <algorithm>

// The remover's last stage: the folders its copies left empty, tried one at a time, each
// before the folders that hold it. The run itself is in DuplicatesRemover.cpp.

// ---- Empty folders: the bookkeeping on the working queue, the disk work of each folder on
// the file-operation queue, watched as a copy's is (a disk that stops answering holds up
// nothing but that folder) ----

void DuplicatesRemover::addToRemoveListFolderWithPath(const QByteArray& path) {
    if (!path.isEmpty())
        m_arrFoldersThatNeedToBeRemoved.insert(path);
}

void DuplicatesRemover::beginRemoveEmptyFolders() {
    m_arrFoldersPreparedForRemove.clear();
    m_bHasPreparedFolders = false;
    m_nCurrentRemovingFolderIndex = 0;
    if (!m_bIsNeedRemoveEmptyFolders || m_arrFoldersThatNeedToBeRemoved.isEmpty()) {
        finishRemoveEmptyFolders();
        return;
    }
    prepareForRemoveEmptyFolders();
    removeNextEmptyFolder();
}

void DuplicatesRemover::prepareForRemoveEmptyFolders() {
    if (m_arrFoldersThatNeedToBeRemoved.isEmpty())
        return;
    m_arrFoldersPreparedForRemove.assign(m_arrFoldersThatNeedToBeRemoved.cbegin(),
                                         m_arrFoldersThatNeedToBeRemoved.cend());
    // A folder is tried before the folders that hold it.
    std::stable_sort(m_arrFoldersPreparedForRemove.begin(), m_arrFoldersPreparedForRemove.end(),
                     [](const QByteArray& a, const QByteArray& b) {
                         return a.size() != b.size() ? a.size() > b.size() : a < b;
                     });
    m_bHasPreparedFolders = true;
    m_nCurrentRemovingFolderIndex = 0;
}

void DuplicatesRemover::removeNextEmptyFolderInWorkQueue() {
    auto self = shared_from_this();
    m_pWorkingQueue->async([self] { self->removeNextEmptyFolder(); });
}

void DuplicatesRemover::removeNextEmptyFolder() {
    if (!m_bHasPreparedFolders ||
        m_nCurrentRemovingFolderIndex >= m_arrFoldersPreparedForRemove.size()) {
        finishRemoveEmptyFolders();
        return;
    }
    const QByteArray path = m_arrFoldersPreparedForRemove[m_nCurrentRemovingFolderIndex++];
    auto self = shared_from_this();
    const bool toTrash = m_bIsNeedRemoveToTrash;
    // A folder whose disk stopped answering is passed over, as any failure of the pass is.
    startFileWork(
        [self, path, toTrash] {
            self->removeIfEmptyFolderWithPathToTrash(path, toTrash);
            if (mayReport())
                self->removeNextEmptyFolderInWorkQueue();
        },
        [self](NotRemovedInfo) { self->removeNextEmptyFolder(); });
}

bool DuplicatesRemover::isEmptyFolderCanHaveFiles(const QByteArray& path,
                                                  QList<QByteArray>* leftovers) const {
    return EmptyFolderCleanup::isEmptyFolderCanHaveFiles(m_pFileManager, path, leftovers);
}

void DuplicatesRemover::removeIfEmptyFolderWithPathToTrash(const QByteArray& path, bool toTrash) {
    QList<QByteArray> leftovers;
    if (!isEmptyFolderCanHaveFiles(path, &leftovers) || (givenUp() && givenUp()->load()))
        return;
    if (toTrash)
        recycleEmptyFolderWithPath(path);
    else
        deleteEmptyFolderWithPath(path, leftovers);
}

void DuplicatesRemover::recycleEmptyFolderWithPath(const QByteArray& path) {
    FileError ignored;
    TrashMove move;
    move.stop = givenUp();
    move.hold = heldAside();
    m_pFileManager.trashItemAtPath(path, &ignored, move);
}

void DuplicatesRemover::deleteEmptyFolderWithPath(const QByteArray& path,
                                                  const QList<QByteArray>& leftovers) {
    FileError error;
    std::shared_ptr<const ScannedCopy> asListed;
    // A folder still holding something else is not handed to the tool either; one that is
    // goes with its identity as it was just before this attempt, so the tool takes nothing
    // written into it since.
    if (!EmptyFolderCleanup::deleteEmptyFolder(path, leftovers, &error, &asListed, givenUp()) &&
        asListed && isEmptyFolderCanHaveFiles(path, nullptr))
        usingRootRemovePathWithPrevRemoveError(path, error, asListed);
}

void DuplicatesRemover::finishRemoveEmptyFolders() {
    updateContainerForced(true);
    onRemoveFinished();
}
