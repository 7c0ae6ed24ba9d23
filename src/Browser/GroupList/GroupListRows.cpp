#include "Browser/GroupList/GroupListRows.h"

#include "Browser/GroupList/NumberOrder.h"
#include "Browser/GroupList/TextOrder.h"
#include "Categories/Settings.h"
#include "FileTree/FileSystemItem.h"
#include "FileTree/FileType.h"
#include "Platform/Dispatch.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesGroup.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <bit>
#include <optional>
#include <thread>
#include <unordered_map>

namespace {

std::size_t stringBytes(const QString& text) {
    // A text shared with another owner is counted once, by that owner.
    return text.isDetached() ? std::size_t(text.capacity()) * sizeof(QChar) : 0;
}

// Fresh memory costs a page fault on its first write. The entries of a few hundred thousand
// groups fill tens of megabytes: their pages are first written on several threads, so that
// making the entries on this thread afterwards faults on none of them. The bytes written
// are overwritten by the entries.
void touchPages(void* storage, std::size_t bytes, std::size_t sliceGroups) {
    constexpr std::size_t kPage = 4096;
    const std::size_t pages = bytes / kPage;
    if (pages < 64)
        return;
    auto* begin = static_cast<unsigned char*>(storage);
    const std::size_t slicePages =
        std::max<std::size_t>(64, sliceGroups * sizeof(GroupListEntry) / kPage);
    Dispatch::applyInSlices(pages, slicePages, [begin](std::size_t first, std::size_t end) {
        for (std::size_t page = first; page < end; ++page)
            begin[page * kPage] = 0;
    });
}

} // namespace

std::size_t GroupListRows::chunkSize(std::size_t total, std::size_t threads) {
    // A few chunks per thread at least, and at most kChunkEntries entries each.
    return std::clamp<std::size_t>(total / (threads * 8), 1, kChunkEntries);
}

void GroupListRows::inChunks(
    std::size_t total, std::size_t threads,
    const std::function<void(std::size_t, std::size_t, std::size_t)>& work) {
    // The chunks go to threads of their own (not the shared pool, where they could wait
    // behind long background work), this thread among them; each thread takes the next chunk
    // left, so that one slowed by other programs takes fewer chunks instead of holding up
    // the rest.
    if (total == 0)
        return;
    const std::size_t size = chunkSize(total, threads);
    const std::size_t chunks = (total + size - 1) / size;
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t chunk; (chunk = next.fetch_add(1, std::memory_order_relaxed)) < chunks;)
            work(chunk, chunk * size, std::min(total, (chunk + 1) * size));
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t helper = 1; helper < threads; ++helper)
        helpers.emplace_back(run);
    run();
    for (std::thread& helper : helpers)
        helper.join();
}

const QStringList& GroupListRows::sizeSectionTitles() {
    static const QStringList titles = {
        QStringLiteral("Less than 100KB"),     QStringLiteral("From 100 KB to 1 MB"),
        QStringLiteral("From 1 MB to 10 MB"),  QStringLiteral("From 10 MB to 100 MB"),
        QStringLiteral("From 100 MB to 1 GB"), QStringLiteral("From 1 GB to 10GB"),
        QStringLiteral("More than 10 GB"),
    };
    return titles;
}

int GroupListRows::sizeSectionOf(std::uint64_t key) {
    std::uint64_t bound = 100000;
    for (int band = 0; band < 6; ++band, bound *= 10)
        if (key < bound)
            return band;
    return 6;
}

GroupListRows::~GroupListRows() {
    Dispatch::releaseOnMainInSteps(std::move(m_entries));
}

void GroupListRows::releaseInSteps() {
    std::vector<GroupListEntry> entries = std::move(m_entries);
    setSource({});
    Dispatch::releaseOnMainInSteps(std::move(entries));
}

void GroupListRows::setSource(const std::vector<std::shared_ptr<DuplicatesGroup>>& groups,
                              std::size_t sliceGroups) {
    // A million copies make a few hundred thousand groups, each read from scattered memory:
    // slices of them are read on helper threads while this one reads its own. Nothing changes
    // a group meanwhile (only this thread does, and it waits here); each slice writes only its
    // own entries.
    std::vector<GroupListEntry> entries;
    entries.reserve(groups.size());
    touchPages(entries.data(), entries.capacity() * sizeof(GroupListEntry), sliceGroups);
    entries.resize(groups.size());
    Dispatch::applyInSlices(groups.size(), sliceGroups, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const auto& group = groups[i];
            if (!group)
                continue;
            const auto first = group->getFirstItem();
            const FileSystemItem* node = first ? first->getFileSystemItem() : nullptr;
            if (!node)
                continue;
            GroupListEntry& entry = entries[i];
            entry.group = group;
            entry.firstNode = node;
            entry.size = static_cast<std::uint64_t>(node->logicalSize());
            // Four bytes: a million-group list holds one entry per group. No file system
            // holds more copies of one file than that.
            entry.count =
                std::uint32_t(std::min<std::uint64_t>(group->getTotalCount(), UINT32_MAX));
        }
    });
    // Groups without a copy get no entry; the others keep their order.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const GroupListEntry& entry) { return !entry.firstNode; }),
                  entries.end());
    m_entries = std::move(entries);
    indexGroups();
    m_rows.clear();
    m_headerTitles.clear();
    m_rowOfEntry.assign(m_entries.size(), -1);
    m_nameKeysNext = 0;
    m_nameKeyBlocks.clear();
    m_typeTextsNext = 0;
    m_filterValid = false;
    m_filtered.clear();
    m_filterText.clear();
}

std::uint64_t GroupListRows::hashOf(const DuplicatesGroup* group) {
    // Groups lie at least 16 bytes apart: the low bits say nothing; the multiply spreads the
    // rest over the hash's bits.
    return (reinterpret_cast<std::uintptr_t>(group) >> 4) * 0x9E3779B97F4A7C15ull;
}

std::size_t GroupListRows::slotOf(const DuplicatesGroup* group) const {
    const std::size_t mask = m_entryOfGroup.size() - 1;
    const std::uint64_t hash = hashOf(group);
    const std::uint64_t tag = (hash >> 44) & m_tagMask;
    std::size_t slot = std::size_t(hash >> 20) & mask;
    // A slot of another group is mostly told by its tag, without reading its entry.
    for (std::uint32_t held; (held = m_entryOfGroup[slot]) != 0; slot = (slot + 1) & mask)
        if (std::uint64_t(held) >> m_indexBits == tag &&
            m_entries[(held & m_indexMask) - 1].group.get() == group)
            break;
    return slot;
}

void GroupListRows::indexGroups() {
    std::size_t tableSize = 16;
    while (tableSize < m_entries.size() * 2)
        tableSize *= 2;
    m_entryOfGroup.assign(tableSize, 0);
    m_indexBits = unsigned(std::bit_width(m_entries.size()));
    m_indexMask = std::uint32_t((std::uint64_t(1) << m_indexBits) - 1);
    m_tagMask = (std::uint64_t(1) << (32 - m_indexBits)) - 1;
    // The slots are scattered over a table of megabytes: each one is asked for a few groups
    // ahead of its turn, so that the misses overlap.
    constexpr std::size_t kAhead = 16;
    const std::size_t mask = tableSize - 1;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (i + kAhead < m_entries.size())
            __builtin_prefetch(
                &m_entryOfGroup[std::size_t(hashOf(m_entries[i + kAhead].group.get()) >> 20) &
                                mask]);
        const DuplicatesGroup* group = m_entries[i].group.get();
        std::uint32_t& slot = m_entryOfGroup[slotOf(group)];
        // A group listed twice keeps its first entry, as the rows' lookups expect.
        if (!slot)
            slot = std::uint32_t(((hashOf(group) >> 44) & m_tagMask) << m_indexBits) |
                   std::uint32_t(i + 1);
    }
}

namespace {

constexpr std::int32_t kFoldersText = 0;
constexpr std::int32_t kOthersText = 1;

} // namespace

void GroupListRows::fillTypeTexts(const GroupListEntry& entry) const {
    if (m_typeTexts.empty()) {
        m_typeTexts.emplace_back(QStringLiteral("aaa"), QStringLiteral("Folders"));
        m_typeTexts.emplace_back(QStringLiteral("zzz"), QStringLiteral("Others"));
    }
    if (entry.firstNode->isDir()) {
        entry.typeText = kFoldersText;
        return;
    }
    const QByteArrayView extension = FileType::pathExtensionView(entry.firstNode->nameView());
    if (extension.isEmpty()) {
        entry.typeText = kOthersText;
        return;
    }
    const QByteArray raw = QByteArray::fromRawData(extension.data(), extension.size());
    auto known = m_extensionTexts.constFind(raw);
    if (known == m_extensionTexts.cend()) {
        const QString decoded = QFile::decodeName(raw);
        known = m_extensionTexts.insert(extension.toByteArray(), std::int32_t(m_typeTexts.size()));
        m_typeTexts.emplace_back(decoded.toCaseFolded(), decoded.toUpper());
    }
    entry.typeText = *known;
}

std::int32_t GroupListRows::typeTextOf(const GroupListEntry& entry) const {
    if (entry.typeText < 0)
        fillTypeTexts(entry);
    return entry.typeText;
}

const QString& GroupListRows::typeKeyOf(const GroupListEntry& entry) const {
    return m_typeTexts[std::size_t(typeTextOf(entry))].first;
}

const QString& GroupListRows::typeTitleOf(const GroupListEntry& entry) const {
    return m_typeTexts[std::size_t(typeTextOf(entry))].second;
}

bool GroupListRows::buildNameKeysStep(std::size_t maxEntries) {
    const std::size_t end = std::min(m_entries.size(), m_nameKeysNext + maxEntries);
    std::vector<QString> keys;
    while (m_nameKeysNext < end) {
        // One block per run of entries, written at its exact size once its keys are known.
        const std::size_t begin = m_nameKeysNext;
        const std::size_t last = std::min(end, begin + kNameKeysBlock);
        // Worked out here rather than kept by the group as well: a name key for every group
        // of a million copies, and the group's own copy of each name, made the sort texts
        // twice as large. The group keeps the names of the rows it shows. A name takes a
        // path and the copy-mark rules: the keys are worked out on several threads, which
        // only read the groups (nothing changes them: only this thread does, and it waits
        // here), each writing its own keys.
        keys.assign(last - begin, QString());
        inChunks(last - begin, searchThreadsFor(last - begin, kMinNameKeySlice),
                 [&](std::size_t, std::size_t from, std::size_t to) {
                     for (std::size_t at = from; at < to; ++at)
                         keys[at] =
                             m_entries[begin + at].group->calculateGroupName().toCaseFolded();
                 });
        qsizetype letters = 0;
        for (const QString& key : keys)
            letters += key.size();
        QString block;
        block.reserve(letters);
        for (std::size_t index = begin; index < last; ++index) {
            GroupListEntry& entry = m_entries[index];
            const QString& key = keys[index - begin];
            const QString extension = FileType::pathExtension(key);
            entry.nameKeyBlock = std::uint32_t(m_nameKeyBlocks.size());
            entry.nameKeyAt = std::uint32_t(block.size());
            entry.nameKeyLength = std::int32_t(key.size());
            entry.stemLength =
                std::int32_t(key.size() - (extension.isEmpty() ? 0 : extension.size() + 1));
            block.append(key);
        }
        m_nameKeyBlocks.push_back(std::move(block));
        m_nameKeysNext = last;
    }
    return nameKeysBuilt();
}

QStringView GroupListRows::nameKeyOf(const GroupListEntry& entry) const {
    if (entry.nameKeyBlock >= m_nameKeyBlocks.size())
        return {};
    return QStringView(m_nameKeyBlocks[entry.nameKeyBlock])
        .mid(entry.nameKeyAt, entry.nameKeyLength);
}

bool GroupListRows::buildTypeTextsStep(std::size_t maxEntries) {
    const std::size_t end = std::min(m_entries.size(), m_typeTextsNext + maxEntries);
    for (; m_typeTextsNext < end; ++m_typeTextsNext)
        typeTextOf(m_entries[m_typeTextsNext]);
    return typeTextsBuilt();
}

void GroupListRows::buildNameKeys() {
    buildNameKeysStep(m_entries.size());
}

std::size_t GroupListRows::searchThreadsFor(std::size_t entries, std::size_t minSliceEntries) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min(
        {cores, kMaxSearchNameThreads,
         std::max<std::size_t>(1, entries / std::max<std::size_t>(1, minSliceEntries))});
}

namespace {

// The name a copy is listed and searched by: the last component of its node's name (a root's
// name is its whole path).
QByteArrayView searchedNameOf(const FileSystemItem* node) {
    QByteArrayView name = node ? node->nameView() : QByteArrayView();
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    return name.sliced(name.lastIndexOf('/') + 1);
}

// Whether the ASCII |name| lowered from A to Z holds |needle| (lower-case ASCII bytes);
// nullopt when |name| has another byte, which only a decode and a Unicode fold can tell.
std::optional<bool> asciiNameContains(QByteArrayView name, QByteArrayView needle) {
    // Names are short (a file system allows 255 bytes): lowered here, with nothing allocated.
    char lowered[256];
    if (name.size() > qsizetype(sizeof lowered))
        return std::nullopt;
    for (qsizetype at = 0; at < name.size(); ++at) {
        const auto code = static_cast<unsigned char>(name[at]);
        if (code >= 0x80)
            return std::nullopt;
        lowered[at] = char(code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code);
    }
    return QByteArrayView(lowered, name.size()).contains(needle);
}

} // namespace

GroupListRows::SearchText::SearchText(const QString& foldedText) : folded(foldedText) {
    for (const QChar c : folded)
        if (c.unicode() >= 0x80)
            return;
    ascii = folded.toLatin1();
}

bool GroupListRows::namesContain(const DuplicatesGroup& group, const SearchText& text) {
    for (const auto& item : group.itemsView()) {
        const QByteArrayView name = searchedNameOf(item->getFileSystemItem());
        if (name.isEmpty())
            continue;
        // Most names are ASCII, whose bytes are their code points and whose case folding only
        // lowers A to Z. An ASCII name cannot hold a text with another character; any other
        // name takes the long way (a "K" sign folds to "k").
        if (const std::optional<bool> found = asciiNameContains(name, text.ascii)) {
            if (*found && !text.ascii.isEmpty())
                return true;
            continue;
        }
        if (QFile::decodeName(name.toByteArray()).toCaseFolded().contains(text.folded))
            return true;
    }
    return false;
}

void GroupListRows::prefetchNames(const std::uint32_t* order, std::size_t at,
                                  std::size_t end) const {
    // A group's names lie five reads deep (group, content, list of copies, copy, node with its
    // name), each in memory of its own: every step is asked for a few entries ahead of the one
    // read, the deeper ones nearer, each reading only what the step before asked for, so
    // that the misses of many groups overlap instead of coming one after the other. An object
    // may straddle two lines of memory: both ends are asked for.
    constexpr std::size_t kGroupAhead = 12, kContentAhead = 9, kListAhead = 6, kCopyAhead = 3,
                          kNodeAhead = 1;
    const auto groupAt = [&](std::size_t ahead) -> const DuplicatesGroup* {
        if (at + ahead >= end)
            return nullptr;
        return m_entries[order ? order[at + ahead] : at + ahead].group.get();
    };
    if (const DuplicatesGroup* group = groupAt(kGroupAhead))
        group->prefetchMembers();
    if (const DuplicatesGroup* group = groupAt(kContentAhead))
        group->prefetchValues();
    if (const DuplicatesGroup* group = groupAt(kListAhead)) {
        const auto& items = group->itemsView();
        __builtin_prefetch(items.data());
        __builtin_prefetch(reinterpret_cast<const char*>(items.data() + items.size()) - 1);
    }
    if (const DuplicatesGroup* group = groupAt(kCopyAhead))
        for (const auto& item : group->itemsView()) {
            __builtin_prefetch(item.get());
            __builtin_prefetch(reinterpret_cast<const char*>(item.get()) + sizeof(DuplicateItem) -
                               1);
        }
    if (const DuplicatesGroup* group = groupAt(kNodeAhead))
        for (const auto& item : group->itemsView())
            if (const FileSystemItem* node = item->getFileSystemItem()) {
                __builtin_prefetch(node);
                __builtin_prefetch(reinterpret_cast<const char*>(node) + sizeof(FileSystemItem));
            }
}

std::vector<std::uint32_t> GroupListRows::searchAll(const SearchText& text,
                                                    const std::vector<std::uint32_t>* among) const {
    // The entries are tested in chunks on several threads. The threads only read the groups
    // (nothing changes them: only this thread does, and it waits here); the chunks' matches
    // are joined in chunk order, which is the order they were given in.
    const std::uint32_t* order = among ? among->data() : nullptr;
    const std::size_t total = among ? among->size() : m_entries.size();
    const std::size_t threads = searchThreadsFor(total, m_searchSliceEntries);
    const std::size_t size = chunkSize(total, threads);
    std::vector<std::vector<std::uint32_t>> keptOf(total == 0 ? 0 : (total + size - 1) / size);
    inChunks(total, threads, [&](std::size_t chunk, std::size_t from, std::size_t to) {
        std::vector<std::uint32_t>& kept = keptOf[chunk];
        for (std::size_t at = from; at < to; ++at) {
            prefetchNames(order, at, to);
            const std::uint32_t index = order ? order[at] : std::uint32_t(at);
            if (namesContain(*m_entries[index].group, text))
                kept.push_back(index);
        }
    });
    std::size_t count = 0;
    for (const auto& kept : keptOf)
        count += kept.size();
    std::vector<std::uint32_t> kept;
    kept.reserve(count);
    for (const auto& chunk : keptOf)
        kept.insert(kept.end(), chunk.begin(), chunk.end());
    return kept;
}

void GroupListRows::filter(const QString& foldedText) {
    // A longer text that holds the last one matches only where the last one did.
    const bool narrowing = m_filterValid && foldedText.contains(m_filterText);
    std::vector<std::uint32_t> kept;
    if (foldedText.contains(QLatin1Char('/'))) {
        // Names never hold "/".
    } else {
        kept = searchAll(SearchText(foldedText), narrowing ? &m_filtered : nullptr);
    }
    m_filtered = std::move(kept);
    m_filterText = foldedText;
    m_filterValid = true;
}

void GroupListRows::sortIndices(std::vector<std::uint32_t>& indices, int sortType,
                                int sortDirection) {
    const bool descending = sortDirection == 1;
    if (!Settings::isSortType(sortType))
        return;
    if (sortType == Settings::SortTypeName || sortType == Settings::SortTypePath)
        buildNameKeys();
    if (sortType == Settings::SortTypeType) {
        // The few type texts are put in order once; each entry is then sorted by the rank of
        // its key, which orders the entries exactly as comparing their keys would (A to Z
        // with direction 1, equal keys in the source order).
        for (std::uint32_t index : indices)
            typeTextOf(m_entries[index]);
        std::vector<std::int32_t> byKey(m_typeTexts.size());
        for (std::size_t t = 0; t < byKey.size(); ++t)
            byKey[t] = std::int32_t(t);
        const auto keyOf = [this](std::int32_t t) {
            return QStringView(m_typeTexts[std::size_t(t)].first);
        };
        std::sort(byKey.begin(), byKey.end(),
                  [&](std::int32_t a, std::int32_t b) { return keyOf(a).compare(keyOf(b)) < 0; });
        std::vector<std::uint64_t> rankOf(byKey.size());
        std::uint64_t rank = 0;
        for (std::size_t k = 0; k < byKey.size(); ++k) {
            if (k > 0 && keyOf(byKey[k - 1]).compare(keyOf(byKey[k])) != 0)
                ++rank;
            rankOf[std::size_t(byKey[k])] = rank;
        }
        std::vector<std::uint64_t> keyed;
        keyed.reserve(indices.size());
        for (std::uint32_t index : indices) {
            const std::uint64_t r = rankOf[std::size_t(m_entries[index].typeText)];
            keyed.push_back((descending ? r : rank - r) << 32 | index);
        }
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t i = 0; i < keyed.size(); ++i)
            indices[i] = std::uint32_t(keyed[i]);
        return;
    }
    if (sortType == Settings::SortTypeName || sortType == Settings::SortTypePath) {
        // Text keys: A to Z with direction 1; equal keys keep the source order either way.
        std::vector<TextOrder::Keyed> keyed;
        keyed.reserve(indices.size());
        for (std::uint32_t index : indices) {
            const GroupListEntry& e = m_entries[index];
            const QStringView key =
                sortType == Settings::SortTypeName ? nameKeyOf(e).left(e.stemLength) : nameKeyOf(e);
            keyed.push_back({key, index});
        }
        TextOrder::sort(keyed, descending);
        for (std::size_t i = 0; i < keyed.size(); ++i)
            indices[i] = keyed[i].index;
        return;
    }
    // Number keys: largest first with direction 1.
    std::vector<NumberOrder::Keyed> keyed;
    keyed.reserve(indices.size());
    for (std::uint32_t index : indices) {
        const GroupListEntry& e = m_entries[index];
        std::uint64_t key = 0;
        switch (sortType) {
        case Settings::SortTypeSize:
            key = e.size;
            break;
        case Settings::SortTypeTotalSize:
            key = e.size * e.count;
            break;
        case Settings::SortTypeCount:
            key = e.count;
            break;
        default:
            key = e.group->getSelectedCountWithDuplicatesFolderContent();
            break;
        }
        keyed.emplace_back(key, index);
    }
    NumberOrder::sort(keyed, descending);
    for (std::size_t i = 0; i < keyed.size(); ++i)
        indices[i] = keyed[i].second;
}

void GroupListRows::addSections(const std::vector<std::uint32_t>& sorted, int sortType,
                                int sortDirection) {
    // Each group's section, then the sections in their order, each with its groups in the
    // sorted order.
    m_rows.reserve(sorted.size() + 8);
    if (sortType == Settings::SortTypeSize || sortType == Settings::SortTypeTotalSize) {
        // Sorted by the key the bands are cut from, in the bands' order (largest first with
        // direction 1, as the sort): each band is one run of the sorted groups, and its end
        // is found by halving rather than by reading every group's scattered entry.
        const auto bandOf = [&](std::uint32_t index) {
            const GroupListEntry& e = m_entries[index];
            return sizeSectionOf(sortType == Settings::SortTypeSize ? e.size : e.size * e.count);
        };
        for (auto run = sorted.begin(); run != sorted.end();) {
            const int band = bandOf(*run);
            const auto end = std::partition_point(
                run, sorted.end(), [&](std::uint32_t index) { return bandOf(index) == band; });
            m_rows.push_back(kFirstHeaderRow - std::int32_t(m_headerTitles.size()));
            m_headerTitles.push_back(sizeSectionTitles()[band]);
            m_rows.insert(m_rows.end(), run, end);
            run = end;
        }
        return;
    }
    std::vector<int> sectionOf(sorted.size());
    std::vector<QString> titles;
    std::vector<int> order;
    if (sortType == Settings::SortTypeSelected) {
        for (std::size_t i = 0; i < sorted.size(); ++i)
            sectionOf[i] =
                m_entries[sorted[i]].group->getSelectedCountWithDuplicatesFolderContent() > 0 ? 0
                                                                                              : 1;
        titles = {QStringLiteral("Selected"), QStringLiteral("Not Selected")};
        order = sortDirection == 1 ? std::vector<int>{0, 1} : std::vector<int>{1, 0};
    } else {
        // One section per kind, in the reverse of the order in which the kinds first occur;
        // each type text is looked up by its title once.
        std::unordered_map<QString, int> known;
        std::vector<int> sectionOfText(m_typeTexts.size(), -1);
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            const std::int32_t text = typeTextOf(m_entries[sorted[i]]);
            if (std::size_t(text) >= sectionOfText.size())
                sectionOfText.resize(m_typeTexts.size(), -1);
            int& section = sectionOfText[std::size_t(text)];
            if (section < 0) {
                const QString& kind = m_typeTexts[std::size_t(text)].second;
                auto found = known.find(kind);
                if (found == known.end()) {
                    found = known.emplace(kind, int(titles.size())).first;
                    titles.push_back(kind);
                }
                section = found->second;
            }
            sectionOf[i] = section;
        }
        for (int section = int(titles.size()) - 1; section >= 0; --section)
            order.push_back(section);
    }

    std::vector<std::vector<std::uint32_t>> buckets(titles.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        buckets[std::size_t(sectionOf[i])].push_back(sorted[i]);
    m_rows.reserve(sorted.size() + titles.size() + 1);
    for (int section : order) {
        const auto& bucket = buckets[std::size_t(section)];
        if (bucket.empty())
            continue;
        m_rows.push_back(kFirstHeaderRow - std::int32_t(m_headerTitles.size()));
        m_headerTitles.push_back(titles[std::size_t(section)]);
        for (std::uint32_t index : bucket)
            m_rows.push_back(std::int32_t(index));
    }
}

void GroupListRows::build(int sortType, int sortDirection, const QString& searchText,
                          bool closingRow) {
    std::vector<std::uint32_t> indices;
    if (searchText.isEmpty()) {
        indices.resize(m_entries.size());
        for (std::uint32_t i = 0; i < indices.size(); ++i)
            indices[i] = i;
    } else {
        const QString folded = searchText.toCaseFolded();
        if (!m_filterValid || folded != m_filterText)
            filter(folded);
        indices = m_filtered;
    }
    sortIndices(indices, sortType, sortDirection);

    m_rows.clear();
    m_headerTitles.clear();
    if (sortType == Settings::SortTypeSize || sortType == Settings::SortTypeTotalSize ||
        sortType == Settings::SortTypeType || sortType == Settings::SortTypeSelected)
        addSections(indices, sortType, sortDirection);
    else
        m_rows.assign(indices.begin(), indices.end());
    if (closingRow)
        m_rows.push_back(kClosingRow);

    std::fill(m_rowOfEntry.begin(), m_rowOfEntry.end(), -1);
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row] >= 0)
            m_rowOfEntry[std::size_t(m_rows[row])] = std::int32_t(row);
}

QString GroupListRows::headerTitleAt(int row) const {
    if (!isHeaderRow(row))
        return {};
    return m_headerTitles[std::size_t(kFirstHeaderRow - m_rows[row])];
}

int GroupListRows::rowOfGroup(const DuplicatesGroup* group) const {
    if (!group || m_entryOfGroup.empty())
        return -1;
    const std::uint32_t slot = m_entryOfGroup[slotOf(group)];
    return slot ? m_rowOfEntry[(slot & m_indexMask) - 1] : -1;
}

std::vector<std::shared_ptr<DuplicatesGroup>>
GroupListRows::listedGroups(std::size_t sliceGroups) const {
    std::vector<std::uint32_t> listed;
    listed.reserve(m_entries.size());
    for (std::int32_t row : m_rows)
        if (row >= 0)
            listed.push_back(std::uint32_t(row));
    // Holding a group takes a step on its reference count, which lies with the group,
    // scattered over the result, and waits for that memory: one group at a time, the list of a
    // million copies took about 20 ms of a command's first turn. Here in slices beside
    // helpers, each asking a few entries ahead for the entry and then for its count.
    std::vector<std::shared_ptr<DuplicatesGroup>> groups(listed.size());
    constexpr std::size_t kAhead = 16;
    Dispatch::applyInSlices(listed.size(), sliceGroups, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (i + 2 * kAhead < end)
                __builtin_prefetch(&m_entries[listed[i + 2 * kAhead]]);
            if (i + kAhead < end)
                Dispatch::prefetchSharedCount(m_entries[listed[i + kAhead]].group);
            groups[i] = m_entries[listed[i]].group;
        }
    });
    return groups;
}

int GroupListRows::groupRowFrom(int row, int step) const {
    for (; row >= 0 && row < rowCount(); row += step)
        if (m_rows[std::size_t(row)] >= 0)
            return row;
    return -1;
}

std::size_t GroupListRows::memoryUsage() const {
    std::size_t bytes = m_entries.capacity() * sizeof(GroupListEntry) +
                        m_rows.capacity() * sizeof(std::int32_t) +
                        m_rowOfEntry.capacity() * sizeof(std::int32_t) +
                        m_filtered.capacity() * sizeof(std::uint32_t) +
                        m_entryOfGroup.capacity() * sizeof(std::uint32_t);
    for (const QString& block : m_nameKeyBlocks)
        bytes += stringBytes(block);
    for (const auto& [key, title] : m_typeTexts)
        bytes += stringBytes(key) + stringBytes(title);
    return bytes;
}
