#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class DuplicatesGroup;
class FileSystemItem;

// What the group list knows of one group between two refreshes of its source: the numbers
// that do not change while the result stands still, read when the source is set, and the
// texts it sorts by, decoded on the first sort that needs them and kept until the next
// refresh. The name shown and the selected count are never copied: the group answers them at
// once (it keeps its name once worked out). The copies' names a search tests are read from
// the copies on each search: kept here, they were the largest part of a list of a million
// copies, for a search that reads them as fast.
struct GroupListEntry {
    std::shared_ptr<DuplicatesGroup> group;
    const FileSystemItem* firstNode = nullptr; // the first copy's node, alive with the group
    std::uint64_t size = 0;                    // the first copy's logical size
    std::uint32_t count = 0;                   // the number of copies (at most 2^32 - 1)
    // Name and path orders: the name case-folded, kept with the keys of the entries decoded
    // with it in one block of text (a text of its own per group cost more in its header and
    // in the allocator's room than in its letters): the block, the key's place and length in
    // it, and its length without the extension.
    std::uint32_t nameKeyBlock = UINT32_MAX; // none until decoded
    std::uint32_t nameKeyAt = 0;
    std::int32_t nameKeyLength = 0;
    std::int32_t stemLength = 0;
    // Type order and icons: which of the list's type texts is the first copy's (-1 until
    // known): its extension case-folded ("aaa" for a folder, "zzz" without extension) and the
    // section title ("Folders", "Others" or the extension in upper case). An index, since a
    // few texts serve every group.
    mutable std::int32_t typeText = -1;
};

// The rows of the group list for one source of groups. Everything here is plain data and
// runs on the main thread (a search over many groups, and the name keys, borrow helper
// threads and wait for them); the group list owns one and rebuilds its rows on every change
// of source, sort, search or (sorted by selection) selection.
class GroupListRows final {
public:
    // A row is an entry index (0 and up), the closing row of the quest mode, or a section
    // header (kFirstHeaderRow - title index).
    static constexpr std::int32_t kClosingRow = -1;
    static constexpr std::int32_t kFirstHeaderRow = -2;

    // Size bands of the size orders, smallest first.
    static const QStringList& sizeSectionTitles();
    // The band of a size key: 0 below 100,000 bytes ... 6 from 10^10 bytes.
    static int sizeSectionOf(std::uint64_t key);

    // Replaces the source (a refresh): every group with at least one copy gets an entry, in
    // the given order. The search, the rows and every decoded text are cleared. The groups
    // are read in slices of |sliceGroups| on several threads; the result is the same.
    static constexpr std::size_t kSourceSlice = 16384;
    void setSource(const std::vector<std::shared_ptr<DuplicatesGroup>>& groups,
                   std::size_t sliceGroups = kSourceSlice);
    // Empties the list at once, as an empty source does, but lets go of its groups over later
    // turns of the main thread: the groups of a result that no longer holds them (the last
    // copies removed) go with the last reference, and a hundred thousand of them held the
    // window for tens of milliseconds. The list's destructor does the same.
    void releaseInSteps();
    GroupListRows() = default;
    ~GroupListRows();
    GroupListRows(const GroupListRows&) = delete;
    GroupListRows& operator=(const GroupListRows&) = delete;
    const std::vector<GroupListEntry>& entries() const { return m_entries; }

    // Builds the rows: sorted by |sortType| (0 to 6; another value keeps the source order)
    // and |sortDirection| (1 largest first / A to Z, 0 the reverse; ties keep the source
    // order), kept by |searchText| (any copy's name contains it, without regard to case),
    // with the section headers of sort types 0, 1, 2 and 5, and the closing row when
    // |closingRow|.
    void build(int sortType, int sortDirection, const QString& searchText, bool closingRow);

    const std::vector<std::int32_t>& rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    bool isGroupRow(int row) const { return row >= 0 && row < rowCount() && m_rows[row] >= 0; }
    bool isHeaderRow(int row) const {
        return row >= 0 && row < rowCount() && m_rows[row] <= kFirstHeaderRow;
    }
    bool isClosingRow(int row) const {
        return row >= 0 && row < rowCount() && m_rows[row] == kClosingRow;
    }
    // The entry of a group row, else null.
    const GroupListEntry* entryAt(int row) const {
        return isGroupRow(row) ? &m_entries[std::size_t(m_rows[row])] : nullptr;
    }
    QString headerTitleAt(int row) const;
    // The type texts of |entry|, decoded on first use.
    const QString& typeKeyOf(const GroupListEntry& entry) const;
    const QString& typeTitleOf(const GroupListEntry& entry) const;
    // The row of |group|; -1 when it is not listed.
    int rowOfGroup(const DuplicatesGroup* group) const;
    // The groups of the rows, in row order, headers and the closing row left out; copied in
    // slices of |sliceGroups| on several threads, the result the same.
    static constexpr std::size_t kListedSlice = 16384;
    std::vector<std::shared_ptr<DuplicatesGroup>>
    listedGroups(std::size_t sliceGroups = kListedSlice) const;
    // The first group row at or after (step 1) or at or before (step -1) |row|; -1 if none.
    int groupRowFrom(int row, int step) const;

    // At most this many threads test a search's names, each a slice of at least
    // kMinSliceEntries entries.
    static constexpr std::size_t kMaxSearchNameThreads = 8;
    static constexpr std::size_t kMinSliceEntries = 20000;
    // A search that tests many entries does so in slices of at least this many entries on
    // several threads (kMinSliceEntries unless set; tests set small ones to run a few groups
    // on several threads); the rows are the same.
    void setSearchSliceEntries(std::size_t entries) { m_searchSliceEntries = entries; }
    // A search text made ready for testing names: case-folded, and its bytes when every
    // character of that is ASCII.
    struct SearchText {
        explicit SearchText(const QString& foldedText);
        QString folded;
        QByteArray ascii; // empty unless |folded| is all ASCII
    };
    // Whether a copy's name of |group| contains |text|, without regard to case. ASCII names
    // are lowered as they are read, with no text made; a name with any other byte is decoded
    // and folded as Unicode.
    static bool namesContain(const DuplicatesGroup& group, const SearchText& text);
    // Decodes, while the user is idle, the name keys of the name and path orders for up to
    // |maxEntries| more entries; answers whether every entry has them now. A name order
    // decodes whatever is left.
    bool buildNameKeysStep(std::size_t maxEntries);
    bool nameKeysBuilt() const { return m_nameKeysNext >= m_entries.size(); }
    // The name key of |entry| (empty until decoded).
    QStringView nameKeyOf(const GroupListEntry& entry) const;
    // The same for the type texts of the type order (which also decodes them on use).
    bool buildTypeTextsStep(std::size_t maxEntries);
    bool typeTextsBuilt() const { return m_typeTextsNext >= m_entries.size(); }
    bool allTextsBuilt() const { return nameKeysBuilt() && typeTextsBuilt(); }

    // Bytes the entries and rows hold, their texts included.
    std::size_t memoryUsage() const;

private:
    // Asks for the memory that the names of the entries after |at| (up to |end|) of |order|
    // (entry indices; the entries themselves when null) are read from, without waiting for
    // it; called before each entry's names are read.
    void prefetchNames(const std::uint32_t* order, std::size_t at, std::size_t end) const;
    // The entries (in source order) of which a copy's name contains |text|: every entry,
    // or those of |among| when given.
    std::vector<std::uint32_t> searchAll(const SearchText& text,
                                         const std::vector<std::uint32_t>* among) const;
    // How many threads share |entries| entries in slices of at least |minSliceEntries|.
    static std::size_t searchThreadsFor(std::size_t entries, std::size_t minSliceEntries);
    // Runs work(chunk, begin, end) over [0, total) in chunks of chunkSize(total, threads)
    // entries, numbered from 0, on |threads| threads (this one among them).
    static constexpr std::size_t kChunkEntries = 4096;
    static std::size_t chunkSize(std::size_t total, std::size_t threads);
    static void inChunks(std::size_t total, std::size_t threads,
                         const std::function<void(std::size_t, std::size_t, std::size_t)>& work);
    void buildNameKeys();
    void fillTypeTexts(const GroupListEntry& entry) const;
    void filter(const QString& foldedText);
    void sortIndices(std::vector<std::uint32_t>& indices, int sortType, int sortDirection);
    void addSections(const std::vector<std::uint32_t>& sorted, int sortType, int sortDirection);
    std::int32_t typeTextOf(const GroupListEntry& entry) const;

    // Entry index by group: open addressing over a power-of-two table at most half full, each
    // slot the entry's index plus one (0 for none) in its low m_indexBits bits and, above
    // them, a few bits of the group's hash (its tag): no allocation per group, and a million
    // copies' groups are indexed in a few milliseconds.
    void indexGroups();
    static std::uint64_t hashOf(const DuplicatesGroup* group);
    std::size_t slotOf(const DuplicatesGroup* group) const;

    std::vector<GroupListEntry> m_entries;
    std::vector<std::uint32_t> m_entryOfGroup;
    unsigned m_indexBits = 0;
    std::uint32_t m_indexMask = 0;
    std::uint64_t m_tagMask = 0;
    std::vector<std::int32_t> m_rows;
    std::vector<QString> m_headerTitles;
    // entry index -> row, -1 when not listed.
    std::vector<std::int32_t> m_rowOfEntry;
    std::size_t m_nameKeysNext = 0; // the entries before it have their name keys
    // The blocks the name keys are kept in, each the keys of up to kNameKeysBlock entries.
    static constexpr std::size_t kNameKeysBlock = 4096;
    // A block's keys are worked out on threads, each a slice of at least this many entries.
    static constexpr std::size_t kMinNameKeySlice = 512;
    std::vector<QString> m_nameKeyBlocks;
    std::size_t m_typeTextsNext = 0; // the entries before it have their type texts
    std::size_t m_searchSliceEntries = kMinSliceEntries;
    // Few extensions serve many groups: their texts (key, title) are made once, the folders'
    // and the others' first, and each extension's raw bytes name its texts.
    // A deque: the texts handed out by reference stay where they are as more are made.
    mutable std::deque<std::pair<QString, QString>> m_typeTexts;
    mutable QHash<QByteArray, std::int32_t> m_extensionTexts;
    // The last search and the entries it kept, in source order: a search text that contains
    // the last one only looks among those.
    QString m_filterText;
    std::vector<std::uint32_t> m_filtered;
    bool m_filterValid = false;
};
