#pragma once

#include "FileTree/DuplicatesCategoryType.h"
#include "Toolkit/MenuCommand.h"
#include "Toolkit/Palette.h"

#include <QColor>
#include <QString>

#include <iterator>

// How the interface shows each view of the results: the overview, all files, every category
// of the engine's table and the similar folders. Row i is the toolbar's button i, and the
// View menu lists the rows in the same order. The charts draw the categories' rows and the
// similar folders'; a colour or picture a view does not use is null.
namespace CategoryLooks {

using Colour = QColor (*)();

struct Look {
    // A category's type; kOverview, kAllFiles or kSimilars for the other views.
    int type;
    // The view's name on the toolbar, the charts and the View menu.
    const char* title;
    // The scan chart's bar, its confirmed part (also the overview's bar), its border and the
    // band under it.
    Colour stick;
    Colour duplicatesStick;
    Colour stickBorder;
    Colour bottomStick;
    // The overview's pie slice, plain and selected.
    Colour overview;
    Colour overviewSelected;
    // The scan chart's moving stripes.
    const char* loadImage;
    // The toolbar button's picture, plain and selected.
    const char* toolbarImage;
    const char* toolbarSelectedImage;
    // The View menu's command (its key follows from the position: menuKeyOfPosition).
    MenuCommand command;
};

inline constexpr int kOverview = -2;
inline constexpr int kAllFiles = DuplicatesCategoryTypeUnknown;
inline constexpr int kSimilars = DuplicatesCategoryTypes::kCount;

// clang-format off
inline constexpr Look kLooks[] = {
    {kOverview, "Overview", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, "btn_Overview", "btn_OverviewSelect", MenuCommand::ShowOverview},
    {kAllFiles, "All Files", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, "btn_AllFiles", "btn_AllFilesSelect", MenuCommand::ShowAllFiles},
    {DuplicatesCategoryTypeImage, "Pictures",
     Palette::picturesStick, Palette::picturesDuplicatesStick, Palette::picturesStickBorder,
     Palette::picturesBottomStick, Palette::picturesOverview, Palette::picturesOverviewSelected,
     "PicturesLoad", "btn_Pictures", "btn_PicturesSelect", MenuCommand::ShowPictures},
    {DuplicatesCategoryTypeVideo, "Movies",
     Palette::moviesStick, Palette::moviesDuplicatesStick, Palette::moviesStickBorder,
     Palette::moviesBottomStick, Palette::moviesOverview, Palette::moviesOverviewSelected,
     "MoviesLoad", "btn_Pictures", "btn_PicturesSelect", MenuCommand::ShowMovies},
    {DuplicatesCategoryTypeMusic, "Music",
     Palette::musicStick, Palette::musicDuplicatesStick, Palette::musicStickBorder,
     Palette::musicBottomStick, Palette::musicOverview, Palette::musicOverviewSelected,
     "MusicLoad", "btn_Pictures", "btn_PicturesSelect", MenuCommand::ShowMusic},
    {DuplicatesCategoryTypeDocument, "Documents",
     Palette::documentsStick, Palette::documentsDuplicatesStick, Palette::documentsStickBorder,
     Palette::documentsBottomStick, Palette::documentsOverview, Palette::documentsOverviewSelected,
     "DocumentsLoad", "btn_Pictures", "btn_PicturesSelect", MenuCommand::ShowDocuments},
    {DuplicatesCategoryTypeArchive, "Archives",
     Palette::archivesStick, Palette::archivesDuplicatesStick, Palette::archivesStickBorder,
     Palette::archivesBottomStick, Palette::archivesOverview, Palette::archivesOverviewSelected,
     "ArchivesLoad", "btn_Pictures", "btn_PicturesSelect", MenuCommand::ShowArchives},
    {DuplicatesCategoryTypeOther, "Others",
     Palette::othersStick, Palette::othersDuplicatesStick, Palette::othersStickBorder,
     Palette::othersBottomStick, Palette::othersOverview, Palette::othersOverviewSelected,
     "OthersLoad", "btn_Pictures", "btn_PicturesSelect", MenuCommand::ShowOthers},
    {DuplicatesCategoryTypeFolder, "Folders",
     Palette::foldersStick, Palette::foldersDuplicatesStick, Palette::foldersStickBorder,
     Palette::foldersBottomStick, Palette::foldersOverview, Palette::foldersOverviewSelected,
     "FoldersLoad", "btn_Folders", "btn_FoldersSelect", MenuCommand::ShowFolders},
    {kSimilars, "Similars",
     Palette::heapsStick, Palette::heapsDuplicatesStick, Palette::heapsStickBorder,
     Palette::heapsBottomStick, nullptr, nullptr,
     "HeapsLoad", "btn_Heaps", "btn_HeapsSelect", MenuCommand::ShowHeaps},
};
// clang-format on

// How many views (toolbar buttons, View menu items) there are.
inline constexpr int kViewCount = int(std::size(kLooks));

// The toolbar position of the view of |type| (a category's type, kOverview, kAllFiles or
// kSimilars); -1 for anything else.
constexpr int positionOfType(int type) {
    for (int position = 0; position < kViewCount; ++position)
        if (kLooks[position].type == type)
            return position;
    return -1;
}

// The View menu's key (with Ctrl) of the view at toolbar position |position|: the digits 1
// to 9 and then 0 in toolbar order; a view past the tenth has no key.
constexpr Qt::Key menuKeyOfPosition(int position) {
    if (position >= 0 && position < 9)
        return Qt::Key(Qt::Key_1 + position);
    return position == 9 ? Qt::Key_0 : Qt::Key(0);
}

// The view at toolbar position |position| is a category's (not the overview, all files or
// the similar folders).
constexpr bool isCategoryPosition(int position) {
    return position >= 0 && position < kViewCount &&
           DuplicatesCategoryTypes::isCategory(kLooks[position].type);
}

// The toolbar position of the view a menu command shows; -1 for any other command.
constexpr int positionOfCommand(MenuCommand command) {
    for (int position = 0; position < kViewCount; ++position)
        if (kLooks[position].command == command)
            return position;
    return -1;
}

// Only types and positions: whether a colour is set is a function's address, which is no
// constant expression where the sanitizers instrument comparisons (the colours are checked by
// the palette's test instead).
constexpr bool everyCategoryHasItsLook() {
    for (int type = 0; type < DuplicatesCategoryTypes::kCount; ++type) {
        const int position = positionOfType(type);
        if (position < 0 || positionOfType(type - 1) > position)
            return false;
    }
    return kViewCount == DuplicatesCategoryTypes::kCount + 3 && positionOfType(kOverview) >= 0 &&
           positionOfType(kAllFiles) >= 0 && positionOfType(kSimilars) >= 0;
}
static_assert(everyCategoryHasItsLook(),
              "each category of the engine's table has one look, in the table's order");

// The look of the view of |type| (a category's type or kSimilars, kOverview, kAllFiles).
inline const Look& lookOfType(int type) {
    return kLooks[positionOfType(type)];
}

inline QString titleOfType(int type) {
    return QLatin1String(lookOfType(type).title);
}

// The category whose title is |title|; -1 for any other text (All Files, Similars
// included).
int typeOfTitle(const QString& title);

} // namespace CategoryLooks
