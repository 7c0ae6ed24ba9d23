// The group list: All Files in each sort order, a search, the list without the focus, the
// quest mode with its closing row, one category and an empty list.
#include "Shots.h"

#include "Browser/Common/CategoryStateManager.h"
#include "Browser/GroupList/FileListVC.h"
#include "Categories/Settings.h"
#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "FileTree/VolumeSystemItem.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesManager.h"
#include "Toolkit/SearchTextField.h"
#include "Toolkit/TableViewWithArrowHandling.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Groups of several kinds and sizes, none, some or all of their copies selected. The copies
// are nodes only: the list reads nothing from the disk.
struct GroupListShotFixture {
    // The temporary directory only lends the volume root a real path, and it lasts as long as the
    // fixture.
    QTemporaryDir dir;
    std::shared_ptr<ScanTree> tree = ScanTree::create();
    std::shared_ptr<DuplicatesContainer> container = DuplicatesContainer::create(false);
    VolumeSystemItem* root = nullptr;
    // These are the five folders under the root. Copy i of every group is put in folders[i], so no
    // group may have more than five copies.
    std::vector<FolderSystemItem*> folders;

    GroupListShotFixture() {
        // The volume root is built on the temporary directory's encoded path, and every folder and
        // copy below hangs from it.
        root = VolumeSystemItem::initWithPath(*tree, QFile::encodeName(dir.path()), 0, 0);
        for (const char* name : {"Projects", "Backup", "Desktop old", "Mail", "Camera"})
            folders.push_back(
                FolderSystemItem::initWithPathSize(*tree, name, root, 0, false, 0, false, 0));
        // Each call gives name, size, copies and selected. Here "budget report.xlsx" gets four
        // 54,000-byte copies in Projects, Backup, Desktop old and Mail, with only the first
        // selected.
        add("budget report.xlsx", 54'000, 4, 1);
        add("IMG_2041.JPG", 3'400'000, 3, 0);
        add("beach.jpg", 2'100'000, 2, 2);
        add("holiday video.mov", 1'250'000'000, 2, 0);
        // Five copies use every folder, the most add() can index.
        add("song.mp3", 8'600'000, 5, 2);
        add("README", 2'300, 3, 0);
        add("a rather long name of a document that does not fit the list.pdf", 640'000, 2, 0);
        // 12.5 GB does not fit an int, which is why add() takes its size as qint64.
        add("archive.zip", 12'500'000'000, 2, 1);
        add("notes.txt", 900, 2, 0);
        // A folder group: two alike folders.
        FolderSystemItem* a = FolderSystemItem::initWithPathSize(*tree, "Photos 2021", folders[0],
                                                                 0, false, 0, false, 0);
        // "Photos 2021" lives under both Projects and Backup, and each holds one 700,000-byte
        // dune.png, so the two folders are alike.
        FolderSystemItem* b = FolderSystemItem::initWithPathSize(*tree, "Photos 2021", folders[1],
                                                                 0, false, 0, false, 0);
        for (FolderSystemItem* f : {a, b})
            FileSystemItem::initWithPathSize(*tree, "dune.png", f, 700'000, 0, false, 700'000);
        // Totals are computed once every node exists, before the folder group is made from a and
        // b.
        root->calctotalsize();
        container->addGroupWithItems({a, b});
        container->saveRoots({root});
        // This puts the container in the shared manager the list reads from. The destructor takes
        // it out again so that later areas do not see these groups.
        DuplicatesManager::sharedManager().setDuplicateContainer(container);
    }
    ~GroupListShotFixture() { DuplicatesManager::sharedManager().setDuplicateContainer(nullptr); }

    // Makes one group of copies of a single name and size. The first selected copies are forced to
    // selected, so selected must not exceed copies.
    void add(QByteArrayView name, qint64 size, int copies, int selected) {
        QList<FileSystemItem*> nodes;
        for (int i = 0; i < copies; ++i)
            nodes << FileSystemItem::initWithPathSize(*tree, name, folders[std::size_t(i)], size, 0,
                                                      false, size);
        auto group = container->addGroupWithItems(nodes);
        // When addGroupWithItems returns no group, nothing is selected.
        if (!group)
            return;
        for (int i = 0; i < selected; ++i)
            group->getItems()[std::size_t(i)]->selectItemForced(true);
    }
};

} // namespace

SORVANTA_SHOT_AREA(grouplist) {
    // The user's sort settings are kept here and put back at the end, since the loops below change
    // them.
    const auto sortType = Settings::sortType();
    const auto direction = Settings::sortDirection();
    GroupListShotFixture fixture;
    CategoryStateManager::sharedManager().removeGategoryItems();
    const QSize size(365, 620);
    QWidget window;
    window.resize(size);
    auto* list = new FileListVC(&window);
    list->setGeometry(QRect(QPoint(), size));
    // This 1×1 button only serves to take the focus from the list for the "inactive" shot.
    auto* elsewhere = new QPushButton(&window);
    elsewhere->setGeometry(0, 0, 1, 1);
    window.show();
    // The window is made active so that the focused list and search field draw as focused.
    QApplication::setActiveWindow(&window);
    Settings::setSortDirection(Settings::SortDirectionDescending);
    Settings::setSortType(Settings::SortTypeSize);
    // Type -1 is the All Files list that the sort shots show.
    list->setDuplicatesGroupArrayType(-1);

    // The loop casts its index to Settings::SortType, so these names must follow that
    // enumeration's order. For example, 0 is saved as "sort-size" and 6 as "sort-path".
    static const char* const kNames[] = {"size",  "total-size", "type", "name",
                                         "count", "selected",   "path"};
    // Every shot in this loop is descending, as set above.
    for (int type = 0; type <= 6; ++type) {
        Settings::setSortType(static_cast<Settings::SortType>(type));
        list->updateSorting();
        list->makeTableViewActive();
        session.save(QStringLiteral("sort-%1").arg(QLatin1String(kNames[type])), &window);
    }
    Settings::setSortType(Settings::SortTypeType);
    Settings::setSortDirection(Settings::SortDirectionAscending);
    list->updateSorting();
    session.save(QStringLiteral("sort-type-ascending"), &window);

    Settings::setSortDirection(Settings::SortDirectionDescending);
    Settings::setSortType(Settings::SortTypeSize);
    // The text is set directly, so controlTextDidChange is called to make the list filter by it.
    list->searchTextField()->setText(QStringLiteral("jpg"));
    list->controlTextDidChange();
    list->makeSearchFieldActive();
    session.save(QStringLiteral("search"), &window);
    list->clearSearchTextPressed();
    // Focus moves to the 1×1 button after the search is cleared, which leaves the full list shown
    // without focus.
    elsewhere->setFocus();
    session.save(QStringLiteral("inactive"), &window);

    const auto groups = fixture.container->getAllFilesGroups();
    // Quest mode gets three hand-picked groups, so at least eight groups must exist. The fixture
    // makes ten when every add succeeds: nine of files and one of folders.
    list->setDuplicatesGroupArrayWithType({groups[1], groups[4], groups[7]}, -1);
    list->makeTableViewActive();
    session.save(QStringLiteral("quest"), &window);

    list->setDuplicatesGroupArrayType(0);
    // No name contains this text, so category 0 shows an empty search result.
    list->searchTextField()->setText(QStringLiteral("nothing like it"));
    list->controlTextDidChange();
    session.save(QStringLiteral("search-empty"), &window);
    list->setDuplicatesGroupArrayType(3);
    session.save(QStringLiteral("documents"), &window);
    // A category without groups shows its label.
    DuplicatesManager::sharedManager().setDuplicateContainer(nullptr);
    // With no container installed, category 1 has no groups.
    list->setDuplicatesGroupArrayType(1);
    session.save(QStringLiteral("empty"), &window);

    Settings::setSortType(sortType);
    Settings::setSortDirection(direction);
}
