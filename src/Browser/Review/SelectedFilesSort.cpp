#include "Browser/Review/SelectedFilesSort.h"

#include "Browser/Review/PathOrder.h"
#include "Categories/Settings.h"
#include "FileTree/FileSystemItem.h"
#include "Platform/Dispatch.h"
#include "Results/DuplicateItem.h"

#include <QCollator>
#include <QFile>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace {

QCollator makeCollator() {
    // The C locale's collation knows neither case nor numbers; English stands in for it.
    const QLocale system;
    QCollator collator(system.language() == QLocale::C ? QLocale(QLocale::English) : system);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// One per thread: a collator may not be shared between threads, and the keys of a long list
// are made on helper threads too.
const QCollator& collator() {
    thread_local const QCollator made = makeCollator();
    return made;
}

// Copies whose keys one thread makes at a time; a list longer than that borrows helpers. The
// panel waits for its order, so the work takes every core the machine has for that moment.
constexpr std::size_t kKeySlice = 4096;
constexpr int kHelpers = 7;

// A key per copy. The keys read the result model (sizes, names, paths) and change nothing:
// slices of a long list are read on helper threads while this one waits, each writing its own
// keys.
template <typename Key, typename Item, typename MakeKey>
std::vector<Key> makeKeys(const std::vector<Item>& items, MakeKey makeKey) {
    std::vector<std::optional<Key>> made(items.size());
    Dispatch::applyInSlices(
        items.size(), kKeySlice,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                made[i].emplace(makeKey(items[i]));
        },
        kHelpers);
    std::vector<Key> keys;
    keys.reserve(made.size());
    for (std::optional<Key>& key : made)
        keys.push_back(std::move(*key));
    return keys;
}

// Puts |items| in the order of |keys| (one per copy, in the same order); |less| compares two
// keys in the ascending sense of the table (direction 1), and direction 0 reverses it. Equal
// keys keep their order. The comparisons only read the keys, from helper threads too.
template <typename Key, typename Less>
void sortByKeys(std::vector<std::shared_ptr<DuplicateItem>>& items, const std::vector<Key>& keys,
                int direction, Less less) {
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    if (direction != 0)
        Dispatch::stableSortInSlices(
            order, [&](std::size_t a, std::size_t b) { return less(keys[a], keys[b]); }, kKeySlice,
            kHelpers);
    else
        Dispatch::stableSortInSlices(
            order, [&](std::size_t a, std::size_t b) { return less(keys[b], keys[a]); }, kKeySlice,
            kHelpers);
    std::vector<std::shared_ptr<DuplicateItem>> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(items[i]));
    items.swap(sorted);
}

// The bytes a copy's shown name is made of alone (FileSystemItem::ownDisplayNameBytes); empty
// when the name needs more (a root's start path).
std::string_view ownNameBytes(const DuplicateItem& item) {
    const FileSystemItem* node = item.getFileSystemItem();
    const QByteArrayView name = node ? node->ownDisplayNameBytes() : QByteArrayView();
    return std::string_view(name.data(), std::size_t(name.size()));
}

// The place of each copy's name in the natural order of the names (equal places for names
// that collate alike). The copies of a group mostly bear one name: the collation, far dearer
// than a look-up of the name's bytes, is worked out once per distinct name.
std::vector<std::uint32_t> namePlaces(const std::vector<std::shared_ptr<DuplicateItem>>& items) {
    const std::vector<std::string_view> bytes = makeKeys<std::string_view>(
        items, [](const std::shared_ptr<DuplicateItem>& item) { return ownNameBytes(*item); });
    // The copy that stands for each distinct name; a copy without own name bytes stands alone.
    std::vector<std::uint32_t> distinctOf(items.size());
    std::vector<const DuplicateItem*> distinct;
    {
        std::unordered_map<std::string_view, std::uint32_t> seen;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto next = std::uint32_t(distinct.size());
            if (bytes[i].empty()) {
                distinctOf[i] = next;
                distinct.push_back(items[i].get());
                continue;
            }
            const auto [it, added] = seen.try_emplace(bytes[i], next);
            if (added)
                distinct.push_back(items[i].get());
            distinctOf[i] = it->second;
        }
    }
    const std::vector<QCollatorSortKey> keys =
        makeKeys<QCollatorSortKey>(distinct, [](const DuplicateItem* item) {
            return collator().sortKey(SelectedFilesSort::nameKey(*item));
        });
    std::vector<std::uint32_t> order(distinct.size());
    std::iota(order.begin(), order.end(), std::uint32_t(0));
    Dispatch::stableSortInSlices(
        order, [&](std::uint32_t a, std::uint32_t b) { return keys[a].compare(keys[b]) < 0; },
        kKeySlice, kHelpers);
    std::vector<std::uint32_t> placeOf(distinct.size());
    std::uint32_t place = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && keys[order[i - 1]].compare(keys[order[i]]) != 0)
            ++place;
        placeOf[order[i]] = place;
    }
    std::vector<std::uint32_t> places(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        places[i] = placeOf[distinctOf[i]];
    return places;
}

} // namespace

namespace SelectedFilesSort {

QString nameKey(const DuplicateItem& item) {
    const FileSystemItem* node = item.getFileSystemItem();
    QString name = node ? node->displayName() : QFile::decodeName(item.getFileItemPath());
    if (const qsizetype slash = name.lastIndexOf(QLatin1Char('/')); slash >= 0)
        name = name.mid(slash + 1);
    // As the platform drops an extension: a leading dot alone is no extension.
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0)
        name.truncate(dot);
    return name;
}

int compareNames(const QString& a, const QString& b) {
    return collator().compare(a, b);
}

PreparedOrder PreparedOrder::prepare(const std::vector<std::shared_ptr<DuplicateItem>>& items,
                                     int sortType) {
    PreparedOrder prepared;
    prepared.m_type = sortType;
    switch (sortType) {
    case Settings::SortTypeSize:
    case Settings::SortTypeTotalSize:
    case Settings::SortTypeCount:
        prepared.m_numbers =
            makeKeys<std::uint64_t>(items, [](const std::shared_ptr<DuplicateItem>& item) {
                return item->getFileItemSize();
            });
        break;
    case Settings::SortTypeType:
        prepared.m_numbers =
            makeKeys<std::uint64_t>(items, [](const std::shared_ptr<DuplicateItem>& item) {
                return std::uint64_t(std::int64_t(item->getType()) - std::int64_t(INT32_MIN));
            });
        break;
    case Settings::SortTypeName: {
        // Equal places are names that collate alike.
        const std::vector<std::uint32_t> places = namePlaces(items);
        prepared.m_numbers.assign(places.begin(), places.end());
        break;
    }
    case Settings::SortTypeSelected:
        // Selected first: a selected copy's key is the lower.
        prepared.m_numbers =
            makeKeys<std::uint64_t>(items, [](const std::shared_ptr<DuplicateItem>& item) {
                return std::uint64_t(item->isSelected() ? 0 : 1);
            });
        break;
    case Settings::SortTypePath:
        // Most pairs part at their folders: the order is found without a text per copy.
        prepared.m_paths = std::make_shared<const PathOrder>(items);
        break;
    default:
        break;
    }
    return prepared;
}

void PreparedOrder::apply(std::vector<std::shared_ptr<DuplicateItem>>& items, int direction) const {
    if (m_paths) {
        const std::vector<std::uint32_t> order = m_paths->sorted(direction != 0);
        std::vector<std::shared_ptr<DuplicateItem>> sorted;
        sorted.reserve(items.size());
        for (const std::uint32_t i : order)
            sorted.push_back(std::move(items[i]));
        items.swap(sorted);
        return;
    }
    if (m_numbers.size() != items.size() || items.empty())
        return;
    // The size order puts the largest first; the others their lowest key.
    const bool largestFirst = m_type == Settings::SortTypeSize ||
                              m_type == Settings::SortTypeTotalSize ||
                              m_type == Settings::SortTypeCount;
    if (largestFirst)
        sortByKeys(items, m_numbers, direction, std::greater<std::uint64_t>());
    else
        sortByKeys(items, m_numbers, direction, std::less<std::uint64_t>());
}

void sortItems(std::vector<std::shared_ptr<DuplicateItem>>& items, int sortType, int direction) {
    std::erase(items, nullptr);
    PreparedOrder::prepare(items, sortType).apply(items, direction);
}

} // namespace SelectedFilesSort
