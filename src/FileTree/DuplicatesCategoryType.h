#pragma once

#include <QString>

#include <iterator>

// The category of a file or of a duplicate group. A signed int: the numbers are stored
// with groups and categories and compared with plain ints, so the enumeration stays
// unscoped.
enum DuplicatesCategoryType : int {
    DuplicatesCategoryTypeUnknown = -1, // hidden, unrecognised, or all files
    DuplicatesCategoryTypeImage = 0,    // pictures
    DuplicatesCategoryTypeVideo = 1,    // movies
    DuplicatesCategoryTypeMusic = 2,    // music
    DuplicatesCategoryTypeDocument = 3, // documents
    DuplicatesCategoryTypeArchive = 4,  // archives
    DuplicatesCategoryTypeOther = 5,    // others
    DuplicatesCategoryTypeFolder = 6,   // folders
};

namespace DuplicatesCategoryTypes {

// One category of the result.
struct CategoryRow {
    DuplicatesCategoryType type;
    // The name used for the category in the type table and in stored settings.
    const char* storedName;
};

// Every category, in the order in which everything counts, files and shows them: row i is
// type i, the categories of files first and the folders' category last. Every count and
// range of categories is derived from this table; the interface's looks of each row are in
// the toolkit's CategoryLooks.
inline constexpr CategoryRow kCategories[] = {
    {DuplicatesCategoryTypeImage, "image"},
    {DuplicatesCategoryTypeVideo, "video"},
    {DuplicatesCategoryTypeMusic, "music"},
    {DuplicatesCategoryTypeDocument, "document"},
    // Spelt so: it is the stored name.
    {DuplicatesCategoryTypeArchive, "archieve"},
    {DuplicatesCategoryTypeOther, "other"},
    {DuplicatesCategoryTypeFolder, "folder"},
};

// How many categories there are (the hidden one is not counted).
inline constexpr int kCount = int(std::size(kCategories));
// The categories of files: every row before the folders'.
inline constexpr int kFileCount = kCount - 1;

constexpr bool rowsFollowTheirTypes() {
    for (int row = 0; row < kCount; ++row)
        if (kCategories[row].type != row)
            return false;
    return true;
}
static_assert(rowsFollowTheirTypes(), "row i of the categories is type i");
static_assert(kCategories[kCount - 1].type == DuplicatesCategoryTypeFolder,
              "the folders' category comes last");

// Whether |type| is one of the categories (not the hidden one, -1).
constexpr bool isCategory(int type) {
    return type >= 0 && type < kCount;
}

// Whether |type| is a category of files (not folders, not the hidden one).
constexpr bool isFileCategory(int type) {
    return type >= 0 && type < kFileCount;
}

// The name used for a category: "unknown" for -1 and for any number that is no category,
// else the row's stored name.
inline QString nameOfType(int type) {
    return isCategory(type) ? QLatin1String(kCategories[type].storedName)
                            : QStringLiteral("unknown");
}

// The category a name stands for (exact, case-sensitive); -1 for "unknown" and for any
// text that names no category.
inline DuplicatesCategoryType typeOfName(const QString& name) {
    for (const CategoryRow& row : kCategories) {
        if (name == QLatin1String(row.storedName)) {
            return row.type;
        }
    }
    return DuplicatesCategoryTypeUnknown;
}

} // namespace DuplicatesCategoryTypes
