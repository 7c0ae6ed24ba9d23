#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

class DuplicateItem;

// The review panel's path order of a list of copies: each copy's path as shown
// (QFile::decodeName of its path), compared as QString::compare(..., Qt::CaseInsensitive)
// compares them, without a text of its own for every copy.
//
// A list of a hundred thousand copies lies in a few thousand folders: each folder's path is
// written out and decoded once, and each copy keeps only its own name's text. The folders are
// put in order once: two copies in folders of which neither path begins the other compare by
// their folders' places, and only the others fold the case of what their paths hold.
//
// Made on the main thread (it reads the result model); compare() only reads what was made, from
// any number of threads at once.
class PathOrder final {
public:
    explicit PathOrder(const std::vector<std::shared_ptr<DuplicateItem>>& items);

    // <0, 0 or >0 as the shown paths of the |a|th and |b|th copies of the list compare.
    int compare(std::size_t a, std::size_t b) const;
    // The places of the list's copies in the order of their paths, A to Z when |ascending|,
    // else Z to A; copies of equal paths in the list's order either way (a stable sort's).
    std::vector<std::uint32_t> sorted(bool ascending) const;

    // The shown path of the |i|th copy, written out whole.
    QString path(std::size_t i) const;

    // The same answer as QString::compare(a, b, Qt::CaseInsensitive), found from the first
    // unit the two texts do not share.
    static int compareIgnoringCase(QStringView a, QStringView b);

private:
    struct Entry {
        // 0: the copy's whole path is its name's text (no folder, or one whose path is not
        // whole UTF-8).
        std::uint32_t folder = 0;
        std::uint32_t start = 0;
        std::uint32_t length = 0;
        // For a name all in ASCII, its first 8 characters folded, one byte each, the first the
        // highest (0 past the end): two such names whose heads differ compare as their heads.
        // 0 for any other name.
        std::uint64_t head = 0;
    };
    QStringView folderOf(const Entry& entry) const { return m_folders[entry.folder]; }
    QStringView nameOf(const Entry& entry) const {
        return QStringView(m_names.data() + entry.start, qsizetype(entry.length));
    }
    void appendName(Entry& entry, QStringView text);
    // Gives each folder its place in the paths' order (m_rankOf) and each place the last
    // place of the paths that begin with its path (m_lastInside).
    void rankFolders();
    // compare() of the |a|th and |b|th copies, whose folders have the ranks given.
    int compareRanked(std::uint32_t xRank, std::uint32_t a, std::uint32_t yRank,
                      std::uint32_t b) const;

    // Each folder's shown path with the "/" that joins it to a name; [0] is empty.
    std::vector<QString> m_folders;
    std::vector<char16_t> m_names;
    std::vector<Entry> m_entries;
    std::vector<std::uint32_t> m_rankOf;
    std::vector<std::uint32_t> m_lastInside;
};
