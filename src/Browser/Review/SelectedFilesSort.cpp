#include "Browser/Review/SelectedFilesSort.h"

#include "Categories/Settings.h"
#include "FileTree/FileSystemItem.h"
#include "Platform/Dispatch.h"
#include "Results/DuplicateItem.h"

#include <QCollator>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>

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

// Copies whose keys one thread makes at a time; a list longer than that borrows helpers.
constexpr std::size_t kKeySlice = 4096;

QString displayPath(const DuplicateItem& item) {
    return QFile::decodeName(item.getFileItemPath());
}

// Sorts by a key worked out once per copy; |less| compares two keys in the ascending sense
// of the table (direction 1), and direction 0 reverses it.
template <typename Key, typename MakeKey, typename Less>
void sortByKey(std::vector<std::shared_ptr<DuplicateItem>>& items, int direction, MakeKey makeKey,
               Less less) {
    // The keys read the result model (sizes, names, paths) and change nothing: slices of a
    // long list are read on helper threads while this one waits, each writing its own keys.
    std::vector<std::optional<Key>> keys(items.size());
    Dispatch::applyInSlices(items.size(), kKeySlice, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            keys[i].emplace(makeKey(*items[i]));
    });
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    if (direction != 0)
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return less(*keys[a], *keys[b]); });
    else
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return less(*keys[b], *keys[a]); });
    std::vector<std::shared_ptr<DuplicateItem>> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(items[i]));
    items.swap(sorted);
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

void sortItems(std::vector<std::shared_ptr<DuplicateItem>>& items, int sortType, int direction) {
    std::erase(items, nullptr);
    switch (sortType) {
    case Settings::SortTypeSize:
    case Settings::SortTypeTotalSize:
    case Settings::SortTypeCount:
        sortByKey<std::uint64_t>(
            items, direction, [](const DuplicateItem& item) { return item.getFileItemSize(); },
            [](std::uint64_t a, std::uint64_t b) { return a > b; });
        break;
    case Settings::SortTypeType:
        sortByKey<int>(
            items, direction, [](const DuplicateItem& item) { return item.getType(); },
            [](int a, int b) { return a < b; });
        break;
    case Settings::SortTypeName: {
        // Sort keys make the collation of many names cheap; equal keys are equal names.
        sortByKey<QCollatorSortKey>(
            items, direction,
            [](const DuplicateItem& item) { return collator().sortKey(nameKey(item)); },
            [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; });
        break;
    }
    case Settings::SortTypeSelected:
        sortByKey<bool>(
            items, direction, [](const DuplicateItem& item) { return item.isSelected(); },
            [](bool a, bool b) { return a && !b; });
        break;
    case Settings::SortTypePath:
        sortByKey<QString>(
            items, direction, [](const DuplicateItem& item) { return displayPath(item); },
            [](const QString& a, const QString& b) {
                return QString::compare(a, b, Qt::CaseInsensitive) < 0;
            });
        break;
    default:
        break;
    }
}

} // namespace SelectedFilesSort
