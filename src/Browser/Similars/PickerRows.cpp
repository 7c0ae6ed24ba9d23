#include "Browser/Similars/PickerRows.h"

#include "Categories/Settings.h"
#include "FileTree/FolderSystemItem.h"
#include "Platform/Dispatch.h"
#include "Results/HeapsGroup.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cstdint>

namespace PickerRows {

void fillSimilarSelectedCount(PickerRow& row) {
    if (!row.similarSelectedPending)
        return;
    PickerRow::PendingCount& pending = *row.similarSelectedPending;
    if (!pending.counted) {
        pending.counted = true;
        if (pending.group)
            pending.group->calculateCountOfItems(nullptr, nullptr, &pending.value, nullptr);
    }
    row.similarSelectedCount = pending.value;
    row.similarSelectedPending.reset();
}

QString nameWithoutExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

PickerFolderFacts factsOf(const FolderSystemItem* folder) {
    PickerFolderFacts facts;
    if (!folder)
        return facts;
    facts.path = folder->path();
    facts.displayName = FileSystemItem::displayNameOfPath(facts.path);
    facts.sortName = nameWithoutExtension(facts.displayName).toCaseFolded();
    facts.sortPath = QFile::decodeName(facts.path).toCaseFolded();
    facts.childCount = int(folder->childrenArray().size());
    return facts;
}

std::vector<std::shared_ptr<const PickerFolderFacts>>
factsOfAll(const std::vector<const FolderSystemItem*>& folders) {
    constexpr std::size_t kSlice = 256;
    std::vector<std::shared_ptr<const PickerFolderFacts>> out(folders.size());
    Dispatch::applyInSlices(folders.size(), kSlice, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            out[i] = std::make_shared<const PickerFolderFacts>(factsOf(folders[i]));
    });
    return out;
}

namespace {

// A text of a key: its first four UTF-16 units in one number, so that most comparisons end
// there (texts compare unit by unit, and so do these numbers), and the whole text for the
// rest. A text shorter than four units fills its number with zeros: a tie there is told by
// the whole texts.
struct SortText {
    uint64_t head = 0;
    QStringView text;

    static SortText of(QStringView text) {
        SortText out;
        out.text = text;
        for (qsizetype i = 0; i < 4; ++i)
            out.head = (out.head << 16) | (i < text.size() ? text[i].unicode() : 0u);
        return out;
    }
    int compare(const SortText& other) const {
        if (head != other.head)
            return head < other.head ? -1 : 1;
        return text.compare(other.text);
    }
};

// What one sort compares of a row, gathered before it starts: a sort of thousands of rows
// compares each some fifteen times, and each comparison would otherwise read two rows, their
// facts and then the texts. The texts are the facts' own, which the rows keep alive.
struct SortKey {
    uint64_t number = 0;
    SortText text;
    SortText path;
};

// A stable sort of the rows by their keys: the same order as one stable sort gives. A long
// list is sorted in quarters on a few threads and merged in order. |compare| answers below,
// at or above zero as a key goes before, ties with or goes after another; it must be safe to
// call from several threads at once. The threads sort row numbers, ties broken by the
// number, and merge them into lists made here: nothing is allocated on a helper, whose
// allocator may first have to sort out a large result freed before (a stall of tens of
// milliseconds).
template <typename Compare>
void stableSortRows(std::vector<PickerRow>& rows, const std::vector<SortKey>& keys,
                    Compare compare) {
    constexpr std::size_t kParts = 4;
    constexpr std::size_t kAlone = 4096;
    // One comparison tells a tie apart: rows with equal keys are mostly told by their
    // paths, and a path compared twice was most of the sort.
    const auto before = [&keys, &compare](std::uint32_t a, std::uint32_t b) {
        const int order = compare(keys[a], keys[b]);
        return order < 0 || (order == 0 && a < b);
    };
    std::vector<std::uint32_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = std::uint32_t(i);
    const auto at = [](std::vector<std::uint32_t>& list, std::size_t index) {
        return list.begin() + std::ptrdiff_t(index);
    };
    if (rows.size() < kAlone) {
        std::sort(order.begin(), order.end(), before);
    } else {
        std::vector<std::uint32_t> halves(rows.size());
        std::array<std::size_t, kParts + 1> bounds{};
        for (std::size_t p = 0; p <= kParts; ++p)
            bounds[p] = rows.size() * p / kParts;
        Dispatch::apply(kParts, [&](std::size_t p) {
            std::sort(at(order, bounds[p]), at(order, bounds[p + 1]), before);
        });
        Dispatch::apply(2, [&](std::size_t half) {
            const std::size_t first = bounds[2 * half];
            const std::size_t middle = bounds[2 * half + 1];
            const std::size_t last = bounds[2 * half + 2];
            std::merge(at(order, first), at(order, middle), at(order, middle), at(order, last),
                       at(halves, first), before);
        });
        std::merge(halves.begin(), at(halves, bounds[2]), at(halves, bounds[2]), halves.end(),
                   order.begin(), before);
    }
    std::vector<PickerRow> sorted;
    sorted.reserve(rows.size());
    for (const std::uint32_t i : order)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

// The keys of every row; |fill| reads one row's number and text. Read in slices on a few
// threads, as the rows' facts lie all over the heap. The paths all begin with the scanned
// folder's: the part every path shares is left out of them, as it decides no comparison.
template <typename Fill>
std::vector<SortKey> keysOf(const std::vector<PickerRow>& rows, Fill fill) {
    constexpr std::size_t kSlice = 2048;
    std::vector<SortKey> keys(rows.size());
    if (rows.empty())
        return keys;
    const auto pathOf = [](const PickerRow& row) {
        return row.facts ? QStringView(row.facts->sortPath) : QStringView();
    };
    const QStringView first = pathOf(rows.front());
    std::vector<qsizetype> sharedOfSlice((rows.size() + kSlice - 1) / kSlice, first.size());
    Dispatch::applyInSlices(rows.size(), kSlice, [&](std::size_t begin, std::size_t end) {
        qsizetype& shared = sharedOfSlice[begin / kSlice];
        for (std::size_t i = begin; i < end; ++i) {
            fill(rows[i], keys[i]);
            const QStringView path = pathOf(rows[i]);
            keys[i].path.text = path;
            qsizetype same = 0;
            const qsizetype most = std::min(shared, path.size());
            while (same < most && path[same] == first[same])
                ++same;
            shared = same;
        }
    });
    const qsizetype shared = *std::min_element(sharedOfSlice.begin(), sharedOfSlice.end());
    Dispatch::applyInSlices(rows.size(), kSlice, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            keys[i].path = SortText::of(keys[i].path.text.sliced(shared));
    });
    return keys;
}

} // namespace

void sortRows(std::vector<PickerRow>& rows, int sortType, int sortDirection) {
    const bool descending = sortDirection == 1;
    // Rows with equal keys follow their folders' paths, so a rebuild from the result and a
    // re-sort of the rows on screen give the same order, whatever order either started in.
    const auto byNumber = [&rows, descending](auto key) {
        const std::vector<SortKey> keys =
            keysOf(rows, [key](const PickerRow& row, SortKey& out) { out.number = key(row); });
        stableSortRows(rows, keys, [descending](const SortKey& a, const SortKey& b) {
            if (a.number != b.number)
                return (descending ? a.number > b.number : a.number < b.number) ? -1 : 1;
            return a.path.compare(b.path);
        });
    };
    // Text keys read the other way: direction 1 is A to Z.
    const auto byText = [&rows, descending](auto key) {
        const std::vector<SortKey> keys = keysOf(rows, [key](const PickerRow& row, SortKey& out) {
            if (row.facts)
                out.text = SortText::of(key(*row.facts));
        });
        stableSortRows(rows, keys, [descending](const SortKey& a, const SortKey& b) {
            const int order = a.text.compare(b.text);
            if (order != 0)
                return descending ? order : (order > 0 ? -1 : 1);
            return a.path.compare(b.path);
        });
    };
    switch (sortType) {
    case Settings::SortTypeSize:
    case Settings::SortTypeTotalSize:
    case Settings::SortTypeType:
        byNumber([](const PickerRow& r) { return r.duplicateSize; });
        break;
    case Settings::SortTypeName:
        byText([](const PickerFolderFacts& f) { return QStringView(f.sortName); });
        break;
    case Settings::SortTypeCount:
        byNumber([](const PickerRow& r) { return r.count; });
        break;
    case Settings::SortTypeSelected:
        byNumber([](const PickerRow& r) { return r.selectedCount; });
        break;
    case Settings::SortTypePath:
        byText([](const PickerFolderFacts& f) { return QStringView(f.sortPath); });
        break;
    default:
        break;
    }
}

} // namespace PickerRows
