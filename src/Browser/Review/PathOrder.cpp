#include "Browser/Review/PathOrder.h"

#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "Results/DuplicateItem.h"

#include <QByteArrayView>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <unordered_map>

namespace {

// Where two texts first differ; the shorter one's length when one begins the other. Four
// units at a time: the paths of one list share most of their folders.
qsizetype firstDifference(QStringView a, QStringView b) {
    const qsizetype length = std::min(a.size(), b.size());
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    qsizetype i = 0;
    for (; i + 4 <= length; i += 4) {
        std::uint64_t p = 0, q = 0;
        std::memcpy(&p, x + i, sizeof p);
        std::memcpy(&q, y + i, sizeof q);
        if (p != q)
            break;
    }
    while (i < length && x[i] == y[i])
        ++i;
    return i;
}

bool isAscii(QByteArrayView bytes) {
    for (const char c : bytes) {
        if ((static_cast<unsigned char>(c) & 0x80) != 0)
            return false;
    }
    return true;
}

QString decoded(QByteArrayView bytes) {
    return QFile::decodeName(QByteArray::fromRawData(bytes.data(), bytes.size()));
}

} // namespace

int PathOrder::compareIgnoringCase(QStringView a, QStringView b) {
    // The case-insensitive comparison goes unit by unit, folding each (A to Z become a to z,
    // and nothing else in ASCII changes) and carrying only the unit before, which matters to a
    // surrogate pair alone (folded as one character). Where both texts hold the same units it
    // finds nothing; it is worked here over ASCII, and handed to the whole comparison from the
    // first unit beyond ASCII on, started where the unit before is the same on both sides or
    // is no surrogate: the answer is the same as over the whole texts.
    const qsizetype length = std::min(a.size(), b.size());
    const qsizetype differ = firstDifference(a, b);
    for (qsizetype i = differ; i < length; ++i) {
        const char16_t x = a.utf16()[i];
        const char16_t y = b.utf16()[i];
        if (x >= 0x80 || y >= 0x80) {
            const qsizetype from = i == differ ? std::max<qsizetype>(i - 1, 0) : i;
            return a.sliced(from).compare(b.sliced(from), Qt::CaseInsensitive);
        }
        const int folded =
            int(x >= u'A' && x <= u'Z' ? x + 32 : x) - int(y >= u'A' && y <= u'Z' ? y + 32 : y);
        if (folded != 0)
            return folded;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void PathOrder::appendName(Entry& entry, QStringView text) {
    entry.start = std::uint32_t(m_names.size());
    entry.length = std::uint32_t(text.size());
    m_names.insert(m_names.end(), text.utf16(), text.utf16() + text.size());
}

PathOrder::PathOrder(const std::vector<std::shared_ptr<DuplicateItem>>& items) {
    m_folders.emplace_back();
    m_entries.resize(items.size());
    m_names.reserve(items.size() * 16);
    // A copy of each folder, whose folder path stands for the folder's.
    std::vector<const DuplicateItem*> sampleOf(1, nullptr);
    std::unordered_map<const FolderSystemItem*, std::uint32_t> indexOf;
    // The copies and their nodes lie scattered in memory: each is asked for a few copies
    // ahead, the copy first and its node once the copy has come.
    constexpr std::size_t kCopyAhead = 16;
    constexpr std::size_t kNodeAhead = 8;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i + kCopyAhead < items.size())
            __builtin_prefetch(items[i + kCopyAhead].get());
        if (i + kNodeAhead < items.size())
            __builtin_prefetch(items[i + kNodeAhead]->getFileSystemItem());
        const DuplicateItem& item = *items[i];
        Entry& entry = m_entries[i];
        const FileSystemItem* node = item.getFileSystemItem();
        const FolderSystemItem* parent = node ? node->parent() : nullptr;
        if (!parent) {
            appendName(entry, QFile::decodeName(item.getFileItemPath()));
            continue;
        }
        const auto [at, added] = indexOf.try_emplace(parent, std::uint32_t(m_folders.size()));
        if (added) {
            m_folders.emplace_back();
            sampleOf.push_back(&item);
        }
        entry.folder = at->second;
        // A name in ASCII reads the same in any text of the file system's names: each byte is
        // its character.
        const QByteArrayView name = node->nameView();
        if (isAscii(name) && !name.isEmpty()) {
            entry.start = std::uint32_t(m_names.size());
            entry.length = std::uint32_t(name.size());
            for (const char c : name)
                m_names.push_back(char16_t(static_cast<unsigned char>(c)));
            for (qsizetype k = 0; k < 8; ++k) {
                const auto c = k < name.size() ? static_cast<unsigned char>(name[k]) : 0;
                entry.head = entry.head << 8 | (c >= 'A' && c <= 'Z' ? c + 32 : c);
            }
        } else {
            appendName(entry, decoded(name));
        }
    }
    // A folder's path decoded apart from its copies' names gives their whole paths' text when
    // it is whole UTF-8: the text ends at a character, and the decoding starts afresh at the
    // "/". The copies of any other folder decode their whole paths.
    std::vector<bool> whole(m_folders.size(), true);
    bool anyBroken = false;
    for (std::size_t f = 1; f < m_folders.size(); ++f) {
        const QByteArray path = sampleOf[f]->getParentFolderItemPath();
        if (!QByteArrayView(path).isValidUtf8()) {
            whole[f] = false;
            anyBroken = true;
            continue;
        }
        m_folders[f] = QFile::decodeName(path);
        if (!path.endsWith('/'))
            m_folders[f] += QLatin1Char('/');
    }
    if (anyBroken) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            Entry& entry = m_entries[i];
            if (entry.folder != 0 && !whole[entry.folder]) {
                entry.folder = 0;
                entry.head = 0;
                appendName(entry, QFile::decodeName(items[i]->getFileItemPath()));
            }
        }
    }
    rankFolders();
}

void PathOrder::rankFolders() {
    // Folders whose paths fold alike share a rank; ranks follow the paths' order.
    std::vector<std::uint32_t> sorted(m_folders.size());
    std::iota(sorted.begin(), sorted.end(), std::uint32_t(0));
    std::sort(sorted.begin(), sorted.end(), [this](std::uint32_t a, std::uint32_t b) {
        return compareIgnoringCase(m_folders[a], m_folders[b]) < 0;
    });
    m_rankOf.assign(m_folders.size(), 0);
    std::vector<QStringView> rankText;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        const QStringView text = m_folders[sorted[k]];
        if (k == 0 || compareIgnoringCase(text, rankText.back()) != 0)
            rankText.push_back(text);
        m_rankOf[sorted[k]] = std::uint32_t(rankText.size() - 1);
    }
    // The paths that begin with a given one come right after it in that order, together: the
    // ranks still open on the way down are the paths that begin each other, the last one the
    // longest.
    const auto begins = [](QStringView start, QStringView text) {
        return start.size() <= text.size() &&
               compareIgnoringCase(text.first(start.size()), start) == 0;
    };
    m_lastInside.assign(rankText.size(), 0);
    std::vector<std::uint32_t> open;
    for (std::uint32_t rank = 0; rank < rankText.size(); ++rank) {
        while (!open.empty() && !begins(rankText[open.back()], rankText[rank])) {
            m_lastInside[open.back()] = rank - 1;
            open.pop_back();
        }
        open.push_back(rank);
    }
    for (const std::uint32_t rank : open)
        m_lastInside[rank] = std::uint32_t(rankText.size() - 1);
}

QString PathOrder::path(std::size_t i) const {
    const Entry& entry = m_entries[i];
    return folderOf(entry).toString() + nameOf(entry).toString();
}

int PathOrder::compare(std::size_t a, std::size_t b) const {
    return compareRanked(m_rankOf[m_entries[a].folder], std::uint32_t(a),
                         m_rankOf[m_entries[b].folder], std::uint32_t(b));
}

int PathOrder::compareRanked(std::uint32_t xRank, std::uint32_t a, std::uint32_t yRank,
                             std::uint32_t b) const {
    const Entry& x = m_entries[a];
    const Entry& y = m_entries[b];
    // One folder, or two whose paths fold alike: the names decide, after a "/" on both sides.
    if (xRank == yRank) {
        if (x.head != y.head && x.head != 0 && y.head != 0)
            return x.head < y.head ? -1 : 1;
        return compareIgnoringCase(nameOf(x), nameOf(y));
    }
    // Two folders of which neither path begins the other: the paths part inside them.
    if (xRank < yRank && yRank > m_lastInside[xRank])
        return -1;
    if (yRank < xRank && xRank > m_lastInside[yRank])
        return 1;
    // The shorter folder's path (which ends in "/", or is empty) folds as the start of the
    // longer one's: the rest of that path and its name meet the other name, after a "/" on
    // both sides.
    thread_local std::u16string rest;
    const bool xShorter = xRank < yRank;
    const Entry& shorter = xShorter ? x : y;
    const Entry& longer = xShorter ? y : x;
    const QStringView tail = folderOf(longer).sliced(folderOf(shorter).size());
    const QStringView longerName = nameOf(longer);
    rest.assign(tail.utf16(), std::size_t(tail.size()));
    rest.append(longerName.utf16(), std::size_t(longerName.size()));
    const QStringView restView(rest.data(), qsizetype(rest.size()));
    return xShorter ? compareIgnoringCase(nameOf(x), restView)
                    : compareIgnoringCase(restView, nameOf(y));
}

std::vector<std::uint32_t> PathOrder::sorted(bool ascending) const {
    const std::size_t ranks = m_lastInside.size();
    // The copies by their folders' places first, in the list's order within one place (a
    // counting sort): copies of folders of which neither path begins the other are then in
    // order, without a look at their names.
    std::vector<std::uint32_t> first(ranks + 1, 0);
    for (const Entry& entry : m_entries)
        ++first[(ascending ? m_rankOf[entry.folder] : ranks - 1 - m_rankOf[entry.folder]) + 1];
    for (std::size_t r = 0; r < ranks; ++r)
        first[r + 1] += first[r];
    std::vector<std::uint32_t> order(m_entries.size());
    {
        std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const std::uint32_t rank = m_rankOf[m_entries[i].folder];
            order[next[ascending ? rank : ranks - 1 - rank]++] = std::uint32_t(i);
        }
    }
    // Then each folder's copies by their names, and the copies of a folder and of the folders
    // whose paths begin with its path (places side by side, ending at m_lastInside) all
    // together; equal paths keep the list's order.
    const auto less = [&](std::uint32_t a, std::uint32_t b) {
        const int order = compare(a, b);
        if (order == 0)
            return a < b;
        return ascending ? order < 0 : order > 0;
    };
    for (std::uint32_t rank = 0; rank < ranks;) {
        const std::uint32_t last = m_lastInside[rank];
        const std::size_t begin = first[ascending ? rank : ranks - 1 - last];
        const std::size_t end = first[(ascending ? last : ranks - 1 - rank) + 1];
        std::sort(order.begin() + std::ptrdiff_t(begin), order.begin() + std::ptrdiff_t(end), less);
        rank = last + 1;
    }
    return order;
}
