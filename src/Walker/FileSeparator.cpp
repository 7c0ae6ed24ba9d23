#include "FileSeparator.h"

#include "Categories/Settings.h"
#include "FileTree/FileSystemItem.h"
#include "FileTree/ScanTree.h"
#include "Platform/Dispatch.h"
#include "Platform/OperationQueue.h"
#include "Platform/PathAt.h"
#include "Platform/ReadOnlyFile.h"
#include "Platform/ReadProgress.h"
#include "Walker/DigestPool.h"
#include "Walker/FolderDescriptors.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::atomic<bool> g_forcedFullHashCalculation{false};

const char kEmptyFileKeySuffix[] = ":#filename#";

// One digest operation takes at most this many files, and stops taking more once it has this
// many bytes to read.
constexpr qsizetype kMaxFilesPerDigestRun = 64;
constexpr std::uint64_t kMaxBytesPerDigestRun = 1024 * 1024;
// From this size on a file hashed whole is first asked its identity on disk: a hard link of
// a file already in the pass is not read again. Below it, the question would cost about as
// much as the read it spares.
constexpr std::int64_t kSameFileCheckFrom = 64 * 1024;
// How long a stop waits for the digests under way before it answers without them.
constexpr std::chrono::milliseconds kStopGrace{500};

// The key of an empty file: no content to read, so files group by name. A name that is not
// UTF-8 is written byte for byte after a "/", which no name can hold, so two different
// names never meet under one key.
ContentHashKey emptyFileKey(const FileSystemItem* item) {
    const QByteArrayView name = item->nameView();
    const QString text =
        name.isValidUtf8() ? QString::fromUtf8(name) : QLatin1Char('/') + QString::fromLatin1(name);
    return text + QLatin1String(kEmptyFileKeySuffix);
}

// Whether a read of one byte at the start of the file gives none: the file is empty,
// whatever size it reports. A file that cannot be opened or read gives no answer (false).
bool givesNoByte(const FileInFolder* in, const FileSystemItem* item) {
    const ReadOnlyFile file =
        in ? ReadOnlyFile(in->folderFd, in->name) : ReadOnlyFile(item->path());
    char byte = 0;
    return file.isOpen() && file.readAt(&byte, 1, 0) == 0;
}

} // namespace

std::shared_ptr<FileSeparator> FileSeparator::create(std::shared_ptr<ContentHasher> hasher) {
    return std::make_shared<FileSeparator>(Token{}, std::move(hasher));
}

FileSeparator::FileSeparator(Token, std::shared_ptr<ContentHasher> hasher)
    : m_hasher(hasher ? std::move(hasher) : ContentHasher::standard()) {
    workingQueue();
}

FileSeparator::~FileSeparator() = default;

void FileSeparator::setUseForcedFullHashCalculation(bool forced) {
    g_forcedFullHashCalculation.store(forced);
}

bool FileSeparator::useForcedFullHashCalculation() {
    return g_forcedFullHashCalculation.load();
}

Dispatch::SerialQueue& FileSeparator::workingQueue() {
    // Never destroyed: separators may still report while the process ends.
    static auto* const queue = new Dispatch::SerialQueue(QStringLiteral("fileseparator.working"));
    return *queue;
}

void FileSeparator::useFolderDescriptors(std::shared_ptr<FolderDescriptors> folders) {
    m_folders = std::move(folders);
}

void FileSeparator::separateItemsWithListener(QList<FileSystemItem*> items,
                                              std::shared_ptr<FileSeparatorListener> listener) {
    workingQueue().async([self = shared_from_this(), items = std::move(items),
                          listener = std::move(listener)]() mutable {
        self->start(std::move(items), std::move(listener));
    });
}

void FileSeparator::stop() {
    workingQueue().async([self = shared_from_this()] { self->stopOnWorkingQueue(); });
}

void FileSeparator::start(QList<FileSystemItem*> items,
                          std::shared_ptr<FileSeparatorListener> listener) {
    m_pListener = std::move(listener);
    m_arrItemsForSeparate = std::move(items);
    m_loneFiles.clear();
    m_arrItemsByFileContentHash.clear();
    m_arrHashThatNeedToCheckFully.clear();
    for (FileSystemItem* item : std::as_const(m_arrItemsForSeparate)) {
        ScanTree* tree = ScanTree::owning(item);
        if (std::none_of(m_trees.begin(), m_trees.end(),
                         [tree](const auto& held) { return held.get() == tree; }))
            m_trees.push_back(item->tree());
    }

    if (m_bIsSeparationCanceled) {
        // Stopped before it began: nothing is hashed.
        finish();
        return;
    }
    if (m_arrItemsForSeparate.size() >= 2) {
        m_nHashBlockSize = Settings::hashBlockSize();
        m_nHashMaxSize = 3 * m_nHashBlockSize;
        m_pFilterOperationQueue = std::make_shared<OperationQueue>(
            QStringLiteral("Separating Queue"), DigestPool::shared());
        m_pFilterOperationQueue->setMaxConcurrentOperationCount(DigestPool::kDigestsPerSeparation);
        m_self = shared_from_this();
        runPass(m_arrItemsForSeparate, useForcedFullHashCalculation() ? Pass::Full
                                       : m_hasher->hasFirstLook()     ? Pass::Look
                                                                      : Pass::Partial);
        return;
    }
    if (m_arrItemsForSeparate.size() == 1)
        m_arrItemsForSeparate.front()->setIsCheckedForDuplicates(true);
    notifyListener();
}

FileSeparator::StatNow FileSeparator::statNow(const FileSystemItem* item, struct stat& info,
                                              int& error) const {
    const QByteArrayView name = item->nameView();
    std::shared_ptr<const FolderDescriptors::Descriptor> folder;
    bool replaced = false;
    if (m_folders && name.size() <= NAME_MAX && !name.isEmpty() && !name.contains('\0'))
        folder = m_folders->descriptorOf(item->parent(), &replaced);
    if (replaced)
        return StatNow::FolderReplaced;
    bool known = false;
    if (folder) {
        char text[NAME_MAX + 1];
        std::memcpy(text, name.data(), std::size_t(name.size()));
        text[name.size()] = '\0';
        known = ::fstatat(folder->fd(), text, &info, AT_SYMLINK_NOFOLLOW) == 0;
    } else {
        known = PathAt::stat(item->path(), &info);
    }
    // Read before the folder's descriptor may be let go, which can set errno again.
    error = known ? 0 : errno;
    return known ? StatNow::Known : StatNow::Failed;
}

QList<FileSystemItem*> FileSeparator::setAsideSameFiles(const QList<FileSystemItem*>& items) {
    m_sameFiles.clear();
    m_keysOfLinkedFiles.clear();
    std::vector<std::pair<std::pair<dev_t, ino_t>, FileSystemItem*>> identities;
    for (FileSystemItem* item : items) {
        if (item->logicalSize() < kSameFileCheckFrom)
            continue;
        struct stat info {};
        int error = 0;
        const StatNow now = statNow(item, info, error);
        if (now == StatNow::FolderReplaced)
            continue; // read by nobody (see computeKey)
        const bool known = now == StatNow::Known;
        // Only a file with other names can share its content this way.
        if (known && S_ISREG(info.st_mode) && info.st_nlink > 1)
            identities.push_back({{info.st_dev, info.st_ino}, item});
    }
    if (identities.empty())
        return items;
    // The first of each identity, in the order of the pass, is read; the others wait for it.
    std::stable_sort(identities.begin(), identities.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QSet<FileSystemItem*> setAside;
    for (std::size_t i = 0; i < identities.size();) {
        std::size_t end = i + 1;
        while (end < identities.size() && identities[end].first == identities[i].first)
            ++end;
        if (end - i >= 2) {
            FileSystemItem* const read = identities[i].second;
            m_keysOfLinkedFiles.emplace(read, std::nullopt);
            for (std::size_t k = i + 1; k < end; ++k) {
                m_sameFiles.emplace_back(identities[k].second, read);
                setAside.insert(identities[k].second);
            }
        }
        i = end;
    }
    if (setAside.isEmpty())
        return items;
    QList<FileSystemItem*> toRead;
    toRead.reserve(items.size() - setAside.size());
    for (FileSystemItem* item : items) {
        if (setAside.contains(item))
            item->setIsCheckedForDuplicates(true);
        else
            toRead.append(item);
    }
    return toRead;
}

void FileSeparator::keySameFiles() {
    for (const auto& [item, read] : m_sameFiles) {
        const auto found = m_keysOfLinkedFiles.find(read);
        if (found != m_keysOfLinkedFiles.end())
            fileUnderKey(item, found->second, false);
    }
    m_sameFiles.clear();
    m_keysOfLinkedFiles.clear();
}

void FileSeparator::runPass(const QList<FileSystemItem*>& givenItems, Pass pass) {
    m_currentPass = pass;
    const QList<FileSystemItem*> items =
        pass == Pass::Full ? setAsideSameFiles(givenItems) : givenItems;
    m_nCountOfItemsRestToSeparate = static_cast<std::uint64_t>(items.size());
    const std::weak_ptr<FileSeparator> weakSelf = weak_from_this();
    // Digests of small files take microseconds: one operation and one hop to the working
    // queue per file would cost more in thread hand-offs than the digest itself. So each
    // operation takes a run of files in order and saves their keys in one hop. Runs stay
    // short enough that the set is still spread over all the digest threads and that a
    // stop drops most of the work not yet started.
    const qsizetype count = items.size();
    const qsizetype perRun = std::clamp<qsizetype>((count + DigestPool::kDigestsPerSeparation - 1) /
                                                       DigestPool::kDigestsPerSeparation,
                                                   1, kMaxFilesPerDigestRun);
    for (qsizetype first = 0; first < count;) {
        // The run's keys are made here and filled on the digest thread, which so allocates
        // next to nothing: memory taken on one thread and freed on another keeps every
        // thread's allocator arena from giving it back.
        // Sized exactly: a run of large files may hold a single one.
        qsizetype end = first;
        std::uint64_t bytes = 0;
        while (end < count && end - first < perRun && bytes < kMaxBytesPerDigestRun)
            bytes += bytesToRead(items[end++], pass);
        std::vector<ComputedKey> keys(std::size_t(end - first));
        for (ComputedKey& computed : keys) {
            computed.item = items[first++];
            computed.item->setIsCheckedForDuplicates(true);
        }
        m_pFilterOperationQueue->addOperationWithBlock(
            [weakSelf, keys = std::move(keys), pass]() mutable {
                // While the separation runs, the strong reference goes with the save onto the
                // working queue, so the last one never goes on a digest thread while the
                // separator still owns this operation's queue (whose end waits for its digests).
                // Once the result is closed the queue has been handed off, and nothing is read.
                std::shared_ptr<FileSeparator> self = weakSelf.lock();
                if (!self)
                    return;
                if (pass != Pass::Partial && self->m_hasher->readsInRuns()) {
                    if (self->m_bResultClosed.load())
                        return;
                    const ReadingFiles reading(*self, keys);
                    self->computeRun(keys, pass);
                } else {
                    for (ComputedKey& computed : keys) {
                        if (self->m_bResultClosed.load())
                            return;
                        const ReadingFiles reading(*self, std::span(&computed, 1));
                        self->computeKey(computed, pass);
                    }
                }
                self->countUnreadFiles(keys);
                workingQueue().async([self = std::move(self), keys = std::move(keys)] {
                    for (const ComputedKey& computed : keys) {
                        if (computed.look)
                            self->saveLook(computed.item, *computed.look);
                        else
                            self->saveKey(computed.item, computed.key, computed.hashedInPieces);
                    }
                });
            });
    }
}

std::uint64_t FileSeparator::bytesToRead(const FileSystemItem* item, Pass pass) const {
    const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(item->logicalSize(), 0));
    if (pass == Pass::Full || size <= m_nHashMaxSize)
        return size;
    return m_nHashMaxSize;
}

void FileSeparator::computeKey(ComputedKey& computed, Pass pass) {
    FileSystemItem* const item = computed.item;
    const std::int64_t logicalSize = item->logicalSize();
    // Through its folder's descriptor when there is one: no path to build or look up.
    std::shared_ptr<const FolderDescriptors::Descriptor> folder;
    const QByteArrayView name = item->nameView();
    char nameText[NAME_MAX + 1];
    FileInFolder in;
    bool replaced = false;
    if (m_folders && name.size() <= NAME_MAX && !name.contains('\0'))
        folder = m_folders->descriptorOf(item->parent(), &replaced);
    // Another folder stands where the walk read this one: its file is not the one listed,
    // and is not read (no key, so it joins no set).
    if (replaced)
        return;
    if (folder) {
        std::memcpy(nameText, name.data(), std::size_t(name.size()));
        nameText[name.size()] = '\0';
        in = FileInFolder{folder->fd(), nameText, item};
    }
    if (logicalSize == 0) {
        // A size of 0 is what the file system says, not always what the file holds (a file
        // of /proc or /sys, many network and FUSE file systems): only a file that gives no
        // byte is empty and keyed by its name. One that holds bytes after all is left out,
        // as its size tells nothing of them and no digest of "0 bytes" describes it.
        if (givesNoByte(folder ? &in : nullptr, item))
            computed.key = emptyFileKey(item);
        return;
    }
    if (pass == Pass::Full) {
        computed.key = folder ? m_hasher->hashforFileIn(in) : m_hasher->hashforFile(item->path());
        return;
    }
    const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(logicalSize, 0));
    // Pieces are read only from just above three blocks. At exactly three blocks they are as
    // long as the file, so the digest of one file's pieces could equal the whole-file digest
    // of another, different file of the set ([A][B][C] has the pieces A, C, B: all of
    // [A][C][B]) and the two would meet under one key after the second pass. Reading such a
    // file whole costs the same bytes and leaves no doubt.
    const std::uint64_t threshold = m_nHashMaxSize + 1;
    // The same rule the digest applies: from the threshold on, only the pieces are read.
    if (pass == Pass::Look) {
        // Unreadable: neither a fingerprint nor a key, so the file joins no set.
        computed.look = folder
                            ? m_hasher->firstLookIn(in, size, m_nHashBlockSize, threshold)
                            : m_hasher->firstLook(item->path(), size, m_nHashBlockSize, threshold);
        return;
    }
    computed.hashedInPieces = size >= threshold && m_nHashBlockSize > 0;
    computed.key =
        folder ? m_hasher->hashforFilePartlyIn(in, size, m_nHashBlockSize, threshold)
               : m_hasher->hashforFilePartly(item->path(), size, m_nHashBlockSize, threshold);
}

void FileSeparator::computeRun(std::vector<ComputedKey>& keys, Pass pass) {
    // The files of the run that open through their folders are read together, so the hasher
    // may take them in one go; the others (empty files, files without an open folder) one by
    // one, as any pass takes them. Kept from run to run: a digest thread allocates next to
    // nothing.
    struct Run {
        std::vector<LookInFolder> looks;
        std::vector<HashInFolder> digests;
        std::vector<std::size_t> keyOf;
        std::vector<char> names;
        std::vector<std::size_t> nameAt;
        std::vector<std::shared_ptr<const FolderDescriptors::Descriptor>> folders;
        std::size_t distinctFolders = 0;
    };
    thread_local Run run;
    // Reads what the run has gathered and lets go of its folders.
    const auto readGathered = [&] {
        if (!run.keyOf.empty()) {
            // The names are in place only now that their buffer has stopped growing.
            for (std::size_t k = 0; k < run.keyOf.size(); ++k) {
                const char* name = run.names.data() + run.nameAt[k];
                (pass == Pass::Look ? run.looks[k].file : run.digests[k].file).name = name;
            }
            // Unreadable: neither a fingerprint nor a key, so the file joins no set.
            if (pass == Pass::Look) {
                m_hasher->firstLooksIn(run.looks, m_nHashBlockSize, m_nHashMaxSize + 1);
                for (std::size_t k = 0; k < run.keyOf.size(); ++k)
                    keys[run.keyOf[k]].look = run.looks[k].look;
            } else {
                m_hasher->hashforFilesIn(run.digests);
                for (std::size_t k = 0; k < run.keyOf.size(); ++k)
                    keys[run.keyOf[k]].key = std::move(run.digests[k].digest);
            }
        }
        run.looks.clear();
        run.digests.clear();
        run.keyOf.clear();
        run.names.clear();
        run.nameAt.clear();
        run.folders.clear();
        run.distinctFolders = 0;
    };
    const std::size_t foldersPerRun = m_folders ? m_folders->foldersPerRun() : 1;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ComputedKey& computed = keys[i];
        const FileSystemItem* const item = computed.item;
        const QByteArrayView name = item->nameView();
        std::shared_ptr<const FolderDescriptors::Descriptor> folder;
        bool replaced = false;
        if (item->logicalSize() > 0 && m_folders && name.size() <= NAME_MAX && !name.contains('\0'))
            folder = m_folders->descriptorOf(item->parent(), &replaced);
        if (replaced)
            continue; // not the folder walked: no key, as computeKey gives
        if (!folder) {
            computeKey(computed, pass);
            continue;
        }
        // A run holds its folders open while it reads; from as many folders as it may hold,
        // what it has gathered is read before it takes another.
        if (std::find(run.folders.begin(), run.folders.end(), folder) == run.folders.end()) {
            if (run.distinctFolders >= foldersPerRun)
                readGathered();
            ++run.distinctFolders;
        }
        run.nameAt.push_back(run.names.size());
        run.names.insert(run.names.end(), name.begin(), name.end());
        run.names.push_back('\0');
        const FileInFolder in{folder->fd(), nullptr, item};
        const auto size = std::uint64_t(item->logicalSize());
        if (pass == Pass::Look)
            run.looks.push_back({in, size, {}});
        else
            run.digests.push_back({in, size, {}});
        run.keyOf.push_back(i);
        run.folders.push_back(std::move(folder));
    }
    readGathered();
}

void FileSeparator::saveLook(FileSystemItem* item, std::uint64_t look) {
    if (m_nCountOfItemsRestToSeparate == 0)
        return;
    --m_nCountOfItemsRestToSeparate;
    m_looks.emplace_back(look, item);
    countSaved();
}

QList<FileSystemItem*> FileSeparator::takeSharedLooks() {
    std::vector<std::pair<std::uint64_t, FileSystemItem*>> looks = std::move(m_looks);
    m_looks.clear();
    std::sort(looks.begin(), looks.end());
    QSet<FileSystemItem*> shared;
    for (std::size_t i = 0; i < looks.size();) {
        std::size_t end = i + 1;
        while (end < looks.size() && looks[end].first == looks[i].first)
            ++end;
        if (end - i >= 2) {
            for (std::size_t k = i; k < end; ++k)
                shared.insert(looks[k].second);
        }
        i = end;
    }
    QList<FileSystemItem*> ordered;
    if (shared.isEmpty())
        return ordered;
    ordered.reserve(shared.size());
    for (FileSystemItem* item : std::as_const(m_arrItemsForSeparate))
        if (shared.contains(item))
            ordered.append(item);
    return ordered;
}

void FileSeparator::saveKey(FileSystemItem* item, const std::optional<ContentHashKey>& key,
                            bool hashedInPieces) {
    if (m_nCountOfItemsRestToSeparate == 0)
        return;
    --m_nCountOfItemsRestToSeparate;
    if (!m_keysOfLinkedFiles.empty()) {
        if (const auto linked = m_keysOfLinkedFiles.find(item); linked != m_keysOfLinkedFiles.end())
            linked->second = key;
    }
    fileUnderKey(item, key, hashedInPieces);
    countSaved();
}

void FileSeparator::fileUnderKey(FileSystemItem* item, const std::optional<ContentHashKey>& key,
                                 bool hashedInPieces) {
    if (key) {
        const auto grouped = m_arrItemsByFileContentHash.find(*key);
        if (grouped != m_arrItemsByFileContentHash.end()) {
            grouped->insert(item);
            if (hashedInPieces)
                m_arrHashThatNeedToCheckFully.insert(*key);
        } else if (const auto lone = m_loneFiles.constFind(*key); lone != m_loneFiles.cend()) {
            if (lone->item != item) {
                if (hashedInPieces || lone->hashedInPieces)
                    m_arrHashThatNeedToCheckFully.insert(*key);
                m_arrItemsByFileContentHash.insert(*key, {lone->item, item});
                m_loneFiles.erase(lone);
            }
        } else {
            m_loneFiles.insert(*key, LoneFile{item, hashedInPieces});
        }
    }
}

void FileSeparator::countSaved() {
    if (m_bIsSeparationCanceled) {
        m_nCountOfItemsRestToSeparate = 0;
        finish();
    } else if (m_nCountOfItemsRestToSeparate == 0) {
        finish();
    }
}

void FileSeparator::stopOnWorkingQueue() {
    if (m_bIsSeparationCanceled)
        return;
    m_bIsSeparationCanceled = true;
    // Once the listener has the result, the files may already belong to groups: unchecking
    // them now would let a later stage take them a second time.
    if (m_bListenerTold)
        return;
    m_bResultClosed.store(true);
    if (m_pFilterOperationQueue)
        m_pFilterOperationQueue->cancelAllOperations();
    m_nCountOfItemsRestToSeparate = 0;
    finish();
}

void FileSeparator::finish() {
    if (m_bListenerTold || m_bDraining)
        return;
    if (m_bIsSeparationCanceled) {
        for (FileSystemItem* item : std::as_const(m_arrItemsForSeparate))
            item->setIsCheckedForDuplicates(false);
        m_loneFiles.clear();
        m_looks.clear();
        m_sameFiles.clear();
        m_keysOfLinkedFiles.clear();
        m_arrItemsByFileContentHash.clear();
        reportWhenDrained();
        return;
    }
    // The hard links set aside take the keys of the files read in their place.
    if (m_currentPass == Pass::Full)
        keySameFiles();
    if (m_currentPass == Pass::Look) {
        // Files alone under their fingerprint have no copy; the others are hashed whole (a
        // fingerprint only says they may be equal).
        const QList<FileSystemItem*> shared = takeSharedLooks();
        if (!shared.isEmpty()) {
            runPass(shared, Pass::Full);
            return;
        }
    }

    // A file alone under its key has no copy.
    m_loneFiles = {};
    // A three-piece digest only says the pieces are equal: every such key holding two or
    // more files is hashed again in full, whatever the files' names, before anyone sees it.
    QList<FileSystemItem*> gathered;
    for (const ContentHashKey& key : std::as_const(m_arrHashThatNeedToCheckFully)) {
        const auto found = m_arrItemsByFileContentHash.constFind(key);
        if (found == m_arrItemsByFileContentHash.cend())
            continue;
        for (FileSystemItem* item : *found)
            gathered.append(item);
        m_arrItemsByFileContentHash.erase(found);
    }
    m_arrHashThatNeedToCheckFully.clear();
    if (!gathered.isEmpty()) {
        // In the order the set was given, so the digests are asked for in a stable order.
        const QSet<FileSystemItem*> again(gathered.cbegin(), gathered.cend());
        QList<FileSystemItem*> ordered;
        ordered.reserve(gathered.size());
        for (FileSystemItem* item : std::as_const(m_arrItemsForSeparate))
            if (again.contains(item))
                ordered.append(item);
        runPass(ordered, Pass::Full);
        return;
    }
    notifyListener();
}

void FileSeparator::notifyListener() {
    // Without a listener (a stop before the separation began) nobody is told yet; the start
    // that follows tells its listener.
    if (m_pListener)
        m_bListenerTold = true;
    m_bResultClosed.store(true);
    retireOperationQueue();
    std::shared_ptr<FileSeparatorListener> listener = std::move(m_pListener);
    m_pListener.reset();
    ItemsByContentHash result = std::move(m_arrItemsByFileContentHash);
    m_arrItemsByFileContentHash.clear();
    if (listener)
        listener->onFinishSeparateItemsByHash(std::move(result));
    // The block running this holds its own reference, so letting go here is safe.
    m_self.reset();
}

void FileSeparator::reportWhenDrained() {
    std::shared_ptr<OperationQueue> queue = std::move(m_pFilterOperationQueue);
    m_pFilterOperationQueue.reset();
    if (!queue) {
        notifyListener();
        return;
    }
    // The digests still running are set aside: they hold none of the digest threads that
    // later work (a later scan's) needs.
    queue->cancelAllOperations();
    // A digest under way ends within moments, unless its file is large or its disk stopped
    // answering: the stop waits a little for the running ones, and then answers without
    // those still reading. Their files are left out; those whose reads came no further
    // meanwhile are counted as not read. What they compute later is dropped (their saves
    // find the result closed). The waiting is done off the working
    // queue, which serves every separator of the process.
    m_bDraining = true;
    Dispatch::globalQueue().async([self = shared_from_this(), queue = std::move(queue)]() mutable {
        const auto before = self->readingProgress();
        if (!queue->waitUntilAllOperationsAreFinishedFor(kStopGrace))
            self->countStalledReads(before);
        workingQueue().async([self, queue = std::move(queue)] {
            self->m_bDraining = false;
            self->notifyListener();
        });
    });
}

FileSeparator::ReadingFiles::ReadingFiles(FileSeparator& separator,
                                          std::span<const ComputedKey> keys)
    : m_separator(separator), m_keys(keys) {
    const std::atomic<std::uint64_t>* progress = &ReadProgress::ofThisThread();
    const std::lock_guard lock(m_separator.m_readingMutex);
    for (const ComputedKey& computed : m_keys)
        m_separator.m_reading.push_back({computed.item, progress});
}

FileSeparator::ReadingFiles::~ReadingFiles() {
    const std::lock_guard lock(m_separator.m_readingMutex);
    for (const ComputedKey& computed : m_keys) {
        const auto found =
            std::find_if(m_separator.m_reading.begin(), m_separator.m_reading.end(),
                         [&](const ReadingNow& reading) { return reading.item == computed.item; });
        if (found != m_separator.m_reading.end())
            m_separator.m_reading.erase(found);
    }
}

std::vector<std::pair<const std::atomic<std::uint64_t>*, std::uint64_t>>
FileSeparator::readingProgress() {
    std::vector<std::pair<const std::atomic<std::uint64_t>*, std::uint64_t>> progress;
    const std::lock_guard lock(m_readingMutex);
    for (const ReadingNow& reading : m_reading)
        progress.emplace_back(reading.progress, reading.progress->load());
    return progress;
}

void FileSeparator::countStalledReads(
    const std::vector<std::pair<const std::atomic<std::uint64_t>*, std::uint64_t>>& before) {
    const std::lock_guard lock(m_readingMutex);
    for (const ReadingNow& reading : m_reading) {
        // A read that moved on meanwhile is slow, not stalled: its file is left out of this
        // stopped comparison like any file not yet compared, but it is not unreadable.
        const bool stalled = std::any_of(before.begin(), before.end(), [&](const auto& seen) {
            return seen.first == reading.progress && seen.second == reading.progress->load();
        });
        if (stalled)
            ScanTree::owning(reading.item)->addUnreadableFile(reading.item);
    }
}

void FileSeparator::countUnreadFiles(const std::vector<ComputedKey>& keys) {
    for (const ComputedKey& computed : keys) {
        // Nothing read of a stopped separation counts: its result is not used.
        if (m_bResultClosed.load())
            return;
        const FileSystemItem* const item = computed.item;
        if (computed.key || computed.look)
            continue;
        // A file that went or changed since the walk (or whose folder was replaced) is no
        // file that could not be read: it is just no longer the one walked.
        struct stat info {};
        int error = 0;
        const StatNow now = statNow(item, info, error);
        if (now == StatNow::FolderReplaced)
            continue;
        const bool known = now == StatNow::Known;
        if (known && (!S_ISREG(info.st_mode) || info.st_size != item->logicalSize()))
            continue;
        if (!known && (error == ENOENT || error == ENOTDIR))
            continue;
        ScanTree::owning(item)->addUnreadableFile(item);
    }
}

void FileSeparator::retireOperationQueue() {
    if (!m_pFilterOperationQueue)
        return;
    std::shared_ptr<OperationQueue> queue = std::move(m_pFilterOperationQueue);
    m_pFilterOperationQueue.reset();
    if (queue->operationCount() == 0)
        return;
    // Letting go of a queue waits for its running digests (the last ones end as their keys
    // are saved): do that waiting off the working queue, which serves every separator of the
    // process. Nothing is cancelled here, so they keep their threads' places meanwhile.
    Dispatch::globalQueue().async([queue = std::move(queue)] {});
}
