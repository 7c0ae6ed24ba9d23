/*
 * Tests for the scan tree's nodes: files, folders and volume roots, all built inside one ScanTree
 * that the tests share through a shared_ptr and never free one by one. A fixture builds small
 * trees through three helpers, and each test reads back what the nodes derive from their chain of
 * parents: joined paths, shown names, sizes and deep counts summed over descendants, hidden and
 * package answers, and flat lists in a fixed order. The ScanTree tests cover the tree's lifetime,
 * objects it adopts or keeps under a key, nodes made from several threads at once, and groups of
 * names that stand for one hard-linked file.
 */
#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "FileTree/VolumeSystemItem.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <vector>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

// Each test gets a fresh tree. The helpers hand back raw pointers that stay usable for as long as
// the tree lives, so a test builds a chain by passing one helper's result as the next one's
// parent.
struct Fixture : ::testing::Test {
    std::shared_ptr<ScanTree> tree = ScanTree::create();

    // Builds a root whose name is the whole path given. The two numbers passed here are never read
    // back by any test.
    VolumeSystemItem* root(QByteArrayView path = "/") {
        return VolumeSystemItem::initWithPath(*tree, path, 1000, 500);
    }
    // A folder with every size at zero; only its name, parent and hidden flag vary.
    FolderSystemItem* folder(FolderSystemItem* parent, QByteArrayView name, bool hidden = false) {
        return FolderSystemItem::initWithPathSize(*tree, name, parent, 0, false, 0, hidden, 0);
    }
    // size is what gettotalsize answers and logical is what logicalSize answers; the fifth
    // argument, which TimeCodeHasNoEffect varies, is 0 here.
    FileSystemItem* file(FolderSystemItem* parent, QByteArrayView name, std::int64_t size,
                         std::int64_t logical, bool hidden = false) {
        return FileSystemItem::initWithPathSize(*tree, name, parent, size, 0, hidden, logical);
    }
};

using FileSystemItemTest = Fixture;
using FolderSystemItemTest = Fixture;

// A root's path is its whole name, and each child adds one "/" and its own name. Under "/" that
// gives "/Users", not "//Users".
TEST_F(FileSystemItemTest, PathsJoinWithOneSlashAndRootKeepsWholePath) {
    VolumeSystemItem* slash = root("/");
    FolderSystemItem* users = folder(slash, "Users");
    FileSystemItem* doc = file(users, "a.txt", 10, 5);
    EXPECT_EQ(slash->path(), "/");
    EXPECT_EQ(users->path(), "/Users");
    EXPECT_EQ(doc->path(), "/Users/a.txt");

    VolumeSystemItem* start = root("/home/me/Pictures");
    EXPECT_EQ(start->name(), "/home/me/Pictures");
    EXPECT_EQ(start->path(), "/home/me/Pictures");
    EXPECT_EQ(start->parent(), nullptr);
    EXPECT_FALSE(start->isTopHiddenFlag());
    EXPECT_EQ(file(start, "x", 1, 1)->path(), "/home/me/Pictures/x");
    EXPECT_EQ(start->displayName(), "Pictures");

    // A start folder given with a trailing "/" gets no second one.
    EXPECT_EQ(file(root("/srv/data/"), "y", 1, 1)->path(), "/srv/data/y");
}

// The shown name of a node is the last component of its path, wherever the node stands (read
// from its own name below a folder, from the path for a root).
TEST_F(FileSystemItemTest, DisplayNameIsTheLastComponentOfThePath) {
    VolumeSystemItem* slash = root("/");
    VolumeSystemItem* trailing = root("/srv/data/");
    FolderSystemItem* deep = folder(folder(root("/top"), "a b"), "Photo 10.tar");
    // The explicit length of 9 keeps exactly these bytes as the name, with no conversion.
    const QByteArray invalid("caf\xe9\xff.bin", 9);
    const std::vector<const FileSystemItem*> nodes = {slash,
                                                      trailing,
                                                      deep,
                                                      file(slash, "x.txt", 1, 1),
                                                      file(trailing, "y", 1, 1),
                                                      file(deep, "z.gz", 1, 1),
                                                      file(deep, invalid, 1, 1),
                                                      file(deep, ".hidden", 1, 1)};
    // Every node's shown name must agree with the static helper applied to its path, for roots,
    // folders and files alike.
    for (const FileSystemItem* node : nodes) {
        SCOPED_TRACE(node->path().toStdString());
        EXPECT_EQ(node->displayName(), FileSystemItem::displayNameOfPath(node->path()));
    }
    // The trailing "/" of the root path is skipped, so the last component is "data", not an empty
    // string.
    EXPECT_EQ(trailing->displayName(), "data");
    EXPECT_EQ(deep->displayName(), "Photo 10.tar");
}

// Each depth starts from a fresh root so the chains share no folders. The expected path grows by
// "/dN" at each level, so depth 3 gives "/top/d0/d1/d2/leaf".
TEST_F(FileSystemItemTest, PathsOfDeepChainsAreWhole) {
    // Deeper and shallower than the chain a path is usually built from at once.
    for (const int depth : {3, 127, 128, 129, 300}) {
        SCOPED_TRACE(depth);
        FolderSystemItem* parent = root("/top");
        QByteArray expected = "/top";
        for (int i = 0; i < depth; ++i) {
            const QByteArray name = "d" + QByteArray::number(i);
            parent = folder(parent, name);
            expected += "/" + name;
        }
        EXPECT_EQ(file(parent, "leaf", 1, 1)->path(), expected + "/leaf");
        EXPECT_EQ(parent->path(), expected);
    }
}

// The name is kept and joined as raw bytes. The path built from them must therefore open the very
// file written on disk, and a node with no file behind it must give no modification date.
TEST_F(FileSystemItemTest, NamesAreRawBytesAndPathReopensTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // encodeName turns the temporary folder's path into local bytes so that it joins byte for byte
    // with the raw name.
    const QByteArray base = QFile::encodeName(dir.path());
    const QByteArray invalid("caf\xe9\xff.bin", 9);
    ASSERT_TRUE(TestSupport::writeFile(base + "/" + invalid, "payload"));

    VolumeSystemItem* top = root(base);
    FileSystemItem* node = file(top, invalid, 4096, 7);
    EXPECT_EQ(node->name(), invalid);
    EXPECT_EQ(node->nameView(), QByteArrayView(invalid));
    // Open through the raw bytes, not through a decoded name.
    FILE* raw = ::fopen(node->path().constData(), "rb");
    ASSERT_NE(raw, nullptr);
    char buffer[16] = {};
    // Seven bytes come back because "payload" is 7 bytes long. The node's own sizes (4096 and 7)
    // are never read from disk.
    EXPECT_EQ(::fread(buffer, 1, sizeof buffer, raw), 7u);
    ::fclose(raw);
    EXPECT_FALSE(node->displayName().isEmpty());
    EXPECT_TRUE(node->getFileItemLastModificationDate().isValid());

    FileSystemItem* gone = file(top, "removed", 1, 1);
    // No file called "removed" exists in the temporary folder, so the date read through its path
    // is invalid. The shown name still comes from the name bytes.
    EXPECT_FALSE(gone->getFileItemLastModificationDate().isValid());
    EXPECT_EQ(gone->displayName(), "removed");
}

// A file keeps the size it was given, so gettotalsize answers -4096, while calctotalsize clamps it
// to 0. The folder-style questions (children, deep counts, duplicates) all get empty answers.
TEST_F(FileSystemItemTest, FileAnswersNeutralValuesAndNeverNegativeTotal) {
    VolumeSystemItem* top = root();
    FileSystemItem* negative = file(top, "neg", -4096, 3, false);
    EXPECT_EQ(negative->calctotalsize(), 0);
    EXPECT_EQ(negative->gettotalsize(), -4096);
    EXPECT_EQ(negative->logicalSize(), 3);
    EXPECT_FALSE(negative->isDir());
    EXPECT_FALSE(negative->isPackage());
    EXPECT_EQ(negative->childWithName("x"), nullptr);
    negative->recalculateCountOfDeepChildren();
    EXPECT_EQ(negative->getCountOfDeepChildren(), 0u);
    EXPECT_EQ(negative->getCountOfDeepFilesWithHidden(true), 0u);
    EXPECT_EQ(negative->getDuplicateItem(), nullptr);
    EXPECT_FALSE(negative->isCheckedForDuplicates());
    // The duplicate check is a plain flag on the file: setting it is all it takes for the next
    // read to answer true.
    negative->setIsCheckedForDuplicates(true);
    EXPECT_TRUE(negative->isCheckedForDuplicates());
}

// Two nodes differing only in the fifth argument (0 against 0xff) must agree on their hidden flag,
// size and path.
TEST_F(FileSystemItemTest, TimeCodeHasNoEffect) {
    VolumeSystemItem* top = root();
    FileSystemItem* a = FileSystemItem::initWithPathSize(*tree, "f", top, 10, 0, false, 5);
    FileSystemItem* b = FileSystemItem::initWithPathSize(*tree, "f", top, 10, 0xff, false, 5);
    EXPECT_EQ(a->isHiddenFlag(), b->isHiddenFlag());
    EXPECT_EQ(a->gettotalsize(), b->gettotalsize());
    EXPECT_EQ(a->path(), b->path());
}

// isHiddenFlag is the node's own flag, while isTopHiddenFlag is also true for a node lying under a
// hidden folder. Setting and clearing the own flag does not touch the inherited answer.
TEST_F(FileSystemItemTest, HiddenTerritoryAndPackages) {
    VolumeSystemItem* top = root("/data");
    FolderSystemItem* hidden = folder(top, ".cache", true);
    FileSystemItem* inside = file(hidden, "visible", 1, 1);
    EXPECT_TRUE(hidden->isHiddenFlag());
    EXPECT_FALSE(inside->isHiddenFlag());
    EXPECT_TRUE(inside->isTopHiddenFlag());
    inside->setHiddenFlag(true);
    EXPECT_TRUE(inside->isHiddenFlag());
    inside->setHiddenFlag(false);
    EXPECT_FALSE(inside->isHiddenFlag());

    FolderSystemItem* app =
        FolderSystemItem::initWithPathSize(*tree, "Tool.app", top, 0, true, 0, false, 0);
    FileSystemItem* binary = file(app, "bin", 1, 1);
    // A package is not counted as lying in a package, but everything below it is, at any depth. A
    // plain folder inside one is still no package itself.
    EXPECT_TRUE(app->isPackage());
    EXPECT_FALSE(app->isInPackage());
    EXPECT_TRUE(binary->isInPackage());
    FolderSystemItem* nested = folder(app, "Contents");
    EXPECT_TRUE(nested->isInPackage());
    EXPECT_FALSE(nested->isPackage());
}

// Folders are judged by their name ending. The match is case-sensitive, so "Lib.FRAMEWORK" is
// refused, and a name that is only the ending, ".app", is refused too.
TEST_F(FolderSystemItemTest, PackageAnswerByPathRules) {
    VolumeSystemItem* top = root("/opt");
    struct Case {
        const char* name;
        bool package;
    } cases[] = {{"Lib.framework", true},
                 {"Lib.FRAMEWORK", false},
                 {"Viewer.app", true},
                 {".app", false},
                 {"plain", false}};
    for (const Case& c : cases)
        EXPECT_EQ(folder(top, c.name)->isPackage(), c.package) << c.name;
    // A root is judged by the last part of its whole path.
    EXPECT_TRUE(root("/Applications/Viewer.app")->isPackage());
    EXPECT_FALSE(root("/home/me")->isPackage());
}

// Filing, the digests and the heaps' helpers ask at once; under ThreadSanitizer a plain
// cached answer shows as a race.
TEST_F(FolderSystemItemTest, PackageAnswerAskedFromManyThreadsAtOnce) {
    // Even-numbered folders get ".app", so f0.app, f1, f2.app and so on give 32 packages among 64
    // folders.
    VolumeSystemItem* top = root("/opt");
    std::vector<FolderSystemItem*> folders;
    for (int i = 0; i < 64; ++i)
        folders.push_back(folder(top, "f" + QByteArray::number(i) + (i % 2 ? "" : ".app")));
    // Each thread adds into its own slot, so the only shared thing the threads touch is the
    // package answer itself.
    std::vector<int> packages(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < packages.size(); ++t)
        threads.emplace_back([&, t] {
            for (FolderSystemItem* each : folders)
                packages[t] += each->isPackage() ? 1 : 0;
        });
    for (std::thread& thread : threads)
        thread.join();
    // Every thread must see the same 32 packages.
    EXPECT_EQ(packages, std::vector<int>(4, 32));
}

// An empty folder answers zero and empty everywhere. Removing a node that is not its child (here
// its own parent) is harmless and leaves it empty.
TEST_F(FolderSystemItemTest, EmptyFolderAnswersNothing) {
    VolumeSystemItem* top = root();
    FolderSystemItem* empty = folder(top, "empty");
    EXPECT_TRUE(empty->childrenArray().empty());
    empty->recalculateCountOfDeepChildren();
    EXPECT_EQ(empty->getCountOfDeepChildren(), 0u);
    EXPECT_EQ(empty->getCountOfDeepFilesWithHidden(true), 0u);
    EXPECT_EQ(empty->calctotalsize(), 0);
    EXPECT_EQ(empty->logicalSize(), 0);
    EXPECT_EQ(empty->childWithName("x"), nullptr);
    EXPECT_FALSE(empty->containsObject(top));
    empty->removeChild(top);
    EXPECT_TRUE(empty->childrenDeepArray().empty());
}

// Sizes: f1 4096 + f2 8192 + f3 4096 + f4 0 + f5 4096 = 20480. Logical: 100 + 200 + 1 + 0 + 3 =
// 304 at the top, and 100 + 200 + 3 = 303 for b.
TEST_F(FolderSystemItemTest, TotalsCountsAndRemoval) {
    VolumeSystemItem* top = root("/r");
    FolderSystemItem* a = folder(top, "a");
    FolderSystemItem* b = folder(a, "b");
    FileSystemItem* f1 = file(b, "f1", 4096, 100);
    file(b, "f2", 8192, 200);
    file(a, "f3", 4096, 1);
    file(a, "f4", 0, 0);
    FolderSystemItem* c = folder(b, "c");
    file(c, "f5", 4096, 3);

    EXPECT_EQ(top->calctotalsizeex(), 4096 + 8192 + 4096 + 4096);
    EXPECT_EQ(top->logicalSize(), 304);
    // a's stored total is read only after calctotalsizeex has run on top.
    EXPECT_EQ(a->gettotalsize(), 20480);
    EXPECT_EQ(b->logicalSize(), 303);

    top->recalculateCountOfDeepChildren();
    // Deep counts include folders as well as files: top holds a, b, f1, f2, f3, f4, c and f5,
    // which is 8. a holds all but itself (7), and b holds f1, f2, c and f5 (4).
    EXPECT_EQ(top->getCountOfDeepChildren(), 8u);
    EXPECT_EQ(a->getCountOfDeepChildren(), 7u);
    EXPECT_EQ(b->getCountOfDeepChildren(), 4u);

    // Another folder's child is refused and changes nothing.
    EXPECT_FALSE(a->removeChildAndRecalc(f1));
    EXPECT_EQ(a->gettotalsize(), 20480);

    // Removing f1 takes its 4096 off b and off every ancestor: b goes from 16384 to 12288, and a
    // and top go from 20480 to 16384. The logical sizes keep their old values.
    EXPECT_TRUE(b->removeChildAndRecalc(f1));
    EXPECT_EQ(b->gettotalsize(), 16384 - 4096);
    EXPECT_EQ(a->gettotalsize(), 20480 - 4096);
    EXPECT_EQ(top->gettotalsize(), 20480 - 4096);
    EXPECT_EQ(b->logicalSize(), 303);
    EXPECT_EQ(top->logicalSize(), 304);
    EXPECT_FALSE(b->containsObject(f1));
    EXPECT_EQ(b->childWithName("f1"), nullptr);
    EXPECT_EQ(b->childWithName("f2")->logicalSize(), 200);

    // Sizes never fall below 0.
    c->decreaseTotalSize(1 << 30);
    EXPECT_EQ(c->gettotalsize(), 0);
    EXPECT_EQ(top->gettotalsize(), 0);
}

// With hidden excluded, only "visible" counts: ".hidden" is flagged itself, and "one" and "two"
// lie in the hidden folder. With hidden included the four files count, while the folder .h does
// not.
TEST_F(FolderSystemItemTest, DeepFileCountsRespectHiddenTerritory) {
    VolumeSystemItem* top = root();
    FolderSystemItem* f = folder(top, "f");
    file(f, "visible", 1, 1);
    file(f, ".hidden", 1, 1, true);
    FolderSystemItem* h = folder(f, ".h", true);
    file(h, "one", 1, 1);
    file(h, "two", 1, 1);
    EXPECT_EQ(f->getCountOfDeepFilesWithHidden(false), 1u);
    EXPECT_EQ(f->getCountOfDeepFilesWithHidden(true), 4u);
    EXPECT_EQ(h->getCountOfDeepFilesWithHidden(false), 0u);
}

// Built as F: A(a1, A2), b, C(c1).
TEST_F(FolderSystemItemTest, FlatListsKeepTheirOrder) {
    VolumeSystemItem* top = root();
    FolderSystemItem* f = folder(top, "F");
    FolderSystemItem* a = folder(f, "A");
    FileSystemItem* b = file(f, "b", 1, 1);
    FolderSystemItem* c = folder(f, "C");
    FileSystemItem* a1 = file(a, "a1", 1, 1);
    FolderSystemItem* a2 = folder(a, "A2");
    FileSystemItem* c1 = file(c, "c1", 1, 1);

    using Nodes = FolderSystemItem::Nodes;
    // The deep children list goes level by level: first F's direct children in the order they were
    // added, then A's, then C's.
    EXPECT_EQ(f->childrenDeepArray(), (Nodes{a, b, c, a1, a2, c1}));
    // The deep subfolder list instead follows each folder down before its next sibling: A, then
    // A2, then C.
    EXPECT_EQ(f->subFoldersDeepArray(), (Nodes{a, a2, c}));
    EXPECT_TRUE(f->duplicatesDeepArray().empty());
    const auto direct = f->childrenArray();
    EXPECT_EQ(Nodes(direct.begin(), direct.end()), (Nodes{a, b, c}));
}

// The NoParent initialisers set the parent pointer, which is enough for path() to work, but add
// nothing to the parent's list. addChild links the node later, as the threaded test does.
TEST_F(FolderSystemItemTest, NoParentInitialiserLinksParentOnly) {
    VolumeSystemItem* top = root("/t");
    FileSystemItem* loose =
        FileSystemItem::initWithPathSizeNoParent(*tree, "x", top, 1, 0, false, 1);
    FolderSystemItem* looseFolder =
        FolderSystemItem::initWithPathSizeNoParent(*tree, "d", top, 1, false, 0, false, 1);
    EXPECT_EQ(loose->parent(), top);
    EXPECT_EQ(looseFolder->parent(), top);
    EXPECT_TRUE(top->childrenArray().empty());
    EXPECT_EQ(loose->path(), "/t/x");
    top->addChild(loose);
    EXPECT_TRUE(top->containsObject(loose));
}

TEST_F(FolderSystemItemTest, TrimmedChildrenListsKeepTheirEntriesAndGrowAgain) {
    using Nodes = FolderSystemItem::Nodes;
    VolumeSystemItem* top = root("/t");
    FolderSystemItem* empty = folder(top, "empty");
    // A short list moves into the tree's chunks; a long one shrinks in a block of its own.
    FolderSystemItem* full = folder(top, "full");
    FolderSystemItem* large = folder(top, "large");
    Nodes files;
    for (int i = 0; i < 5; ++i) // 5 entries in room for 8
        files.push_back(file(full, QByteArray::number(i), 1, 1));
    // One more than kMostChildrenInTree makes this list the long kind the comment above describes.
    const std::uint32_t largeCount = FolderSystemItem::kMostChildrenInTree + 1;
    Nodes largeFiles;
    for (std::uint32_t i = 0; i < largeCount; ++i) // in room for twice kMostChildrenInTree
        largeFiles.push_back(file(large, QByteArray::number(i), 1, 1));
    // Both totals are read before the trim so the bytes it frees can be measured.
    const std::size_t before = tree->childrenBytes();
    const std::size_t inUseBefore = tree->bytesInUse();

    tree->trimChildrenLists();
    // Room left over: 3 in "full", 1 in the top folder (3 in room for 4), the rest in "large".
    const std::size_t slack = 3 + 1 + (2 * FolderSystemItem::kMostChildrenInTree - largeCount);
    // Every spare slot was one pointer, so the bytes freed must equal the slack count times the
    // size of a pointer.
    EXPECT_EQ(tree->childrenBytes(), before - slack * sizeof(FileSystemItem*));
    // The moved list is counted once: in the chunk it now lies in.
    EXPECT_LE(tree->bytesInUse(), inUseBefore);
    EXPECT_TRUE(empty->childrenArray().empty());
    for (auto [folderNode, entries] : {std::pair{full, &files}, std::pair{large, &largeFiles}}) {
        const auto kept = folderNode->childrenArray();
        EXPECT_EQ(Nodes(kept.begin(), kept.end()), *entries);
        // After the trim a list must still grow at its end and drop its first entry, keeping every
        // other entry in order.
        entries->push_back(file(folderNode, "late", 1, 1));
        const auto grown = folderNode->childrenArray();
        EXPECT_EQ(Nodes(grown.begin(), grown.end()), *entries);
        EXPECT_TRUE(folderNode->containsObject(entries->back()));
        folderNode->removeChild(entries->front());
        entries->erase(entries->begin());
        const auto shrunk = folderNode->childrenArray();
        EXPECT_EQ(Nodes(shrunk.begin(), shrunk.end()), *entries);
    }
    // The three folders plus their files; each list gained "late" and lost its first entry, so its
    // size is unchanged.
    EXPECT_EQ(top->childrenDeepArray().size(), 3u + files.size() + largeFiles.size());
    // A second trim finds the moved list in place and keeps it.
    tree->trimChildrenLists();
    const auto again = full->childrenArray();
    EXPECT_EQ(Nodes(again.begin(), again.end()), files);
}

// Nodes made in a tree can hand back the tree as a shared_ptr. Holding that pointer keeps the
// tree, and so its nodes, alive after the creating scope ends.
TEST(ScanTreeTest, EveryNodeFindsItsTreeAndKeepsItAlive) {
    std::weak_ptr<ScanTree> watch;
    FileSystemItem* leaf = nullptr;
    std::shared_ptr<ScanTree> kept;
    {
        auto tree = ScanTree::create();
        watch = tree;
        VolumeSystemItem* r1 = VolumeSystemItem::initWithPath(*tree, "/one", 0, 0);
        VolumeSystemItem* r2 = VolumeSystemItem::initWithPath(*tree, "/two", 0, 0);
        leaf = FileSystemItem::initWithPathSize(*tree, "leaf", r2, 1, 0, false, 1);
        EXPECT_EQ(r1->tree(), tree);
        EXPECT_EQ(leaf->tree(), tree);
        kept = leaf->tree();
    }
    // Only kept still holds the tree here, and leaf's path must still read correctly.
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(leaf->path(), "/two/leaf");
    kept.reset();
    EXPECT_TRUE(watch.expired());
}

// counter is static so that the capture-less deleters can reach it. The adopted int is deleted
// once, when the tree goes; the deleter given with nullptr is never called, so the count ends at
// 1.
TEST(ScanTreeTest, AdoptedObjectsGoWithTheTree) {
    int deleted = 0;
    static int* counter = nullptr;
    counter = &deleted;
    {
        auto tree = ScanTree::create();
        tree->adopt(new int(1), [](void* p) {
            delete static_cast<int*>(p);
            ++*counter;
        });
        tree->adopt(nullptr, [](void*) { ++*counter; });
    }
    EXPECT_EQ(deleted, 1);
}

// keepShared stores an object under a key of bytes plus a number and answers the object stored for
// that key. Passing nullptr stores nothing.
TEST(ScanTreeTest, AKeyKeepsOneObjectThatGoesWithTheTree) {
    int deleted = 0;
    static int* counter = nullptr;
    counter = &deleted;
    const auto deleter = [](void* p) {
        delete static_cast<int*>(p);
        ++*counter;
    };
    {
        auto tree = ScanTree::create();
        const ScanTree::SharedKey key{"name", 1};
        EXPECT_EQ(tree->sharedObject(key), nullptr);
        EXPECT_EQ(tree->keepShared(key, nullptr, deleter), nullptr);
        int* made = new int(1);
        EXPECT_EQ(tree->keepShared(key, made, deleter), made);
        // A second one for the key, made by a thread that came later, is not needed: it goes
        // at once and the key's object is answered instead.
        EXPECT_EQ(tree->keepShared(key, new int(2), deleter), made);
        EXPECT_EQ(deleted, 1);
        // Equal bytes elsewhere are the same key.
        const QByteArray sameBytes = "name";
        EXPECT_EQ(tree->sharedObject(ScanTree::SharedKey{sameBytes, 1}), made);
        // The same bytes read another way are another key.
        const ScanTree::SharedKey other{"name", 2};
        EXPECT_EQ(tree->sharedObject(other), nullptr);
        int* otherMade = new int(4);
        EXPECT_EQ(tree->keepShared(other, otherMade, deleter), otherMade);
        EXPECT_EQ(tree->sharedObject(key), made);
        EXPECT_EQ(tree->sharedObject(other), otherMade);
        EXPECT_EQ(deleted, 1);
    }
    // At the tree's end the two stored objects go, making 3 deletions with the one before.
    EXPECT_EQ(deleted, 3);
}

// Four threads each make a folder and 20000 files with the NoParent initialisers, so no parent's
// list is touched while the threads run. The main thread links everything afterwards.
TEST(ScanTreeTest, ThreadsMakeNodesAtOnceWithoutMixingThem) {
    auto tree = ScanTree::create();
    VolumeSystemItem* top = VolumeSystemItem::initWithPath(*tree, "/many", 0, 0);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 20000;
    std::vector<std::vector<FileSystemItem*>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            FolderSystemItem* own = FolderSystemItem::initWithPathSizeNoParent(
                *tree, "d" + QByteArray::number(t), top, 0, false, 0, false, 0);
            made[t].push_back(own);
            for (int i = 0; i < kPerThread; ++i) {
                const QByteArray name = QByteArray::number(t) + "_" + QByteArray::number(i);
                made[t].push_back(
                    FileSystemItem::initWithPathSizeNoParent(*tree, name, own, i, 0, false, i));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<FileSystemItem*> distinct;
    for (int t = 0; t < kThreads; ++t) {
        // Slot 0 of each thread's list holds its folder; the files sit at 1..kPerThread, so file i
        // carries the name made for i - 1.
        auto* own = made[t][0]->asFolder();
        top->addChild(own);
        for (int i = 1; i <= kPerThread; ++i) {
            FileSystemItem* node = made[t][std::size_t(i)];
            own->addChild(node);
            distinct.insert(node);
            ASSERT_EQ(node->name(), QByteArray::number(t) + "_" + QByteArray::number(i - 1));
            ASSERT_EQ(node->tree(), tree);
        }
    }
    EXPECT_EQ(distinct.size(), std::size_t(kThreads * kPerThread));
    // calctotalsize runs before the logical size is read.
    top->calctotalsize();
    // The logical sizes are 0..19999, which sum to 20000 * 19999 / 2 = 199990000 per thread.
    const std::int64_t perThread = std::int64_t(kPerThread) * (kPerThread - 1) / 2;
    EXPECT_EQ(top->logicalSize(), kThreads * perThread);
    // The tree's bytes must cover at least one node object for every file made.
    EXPECT_GT(tree->bytesInUse(), std::size_t(kThreads * kPerThread) * sizeof(FileSystemItem));
}

// Each name is kept right after its node: names of every length, from empty to a root's
// whole path, read back intact while nodes of both kinds fill several chunks around them,
// and a name no file system could hold is refused.
TEST_F(FileSystemItemTest, NamesOfEveryLengthStayIntactBesideTheirNodes) {
    // A root path of 4095 bytes: "/" followed by 4094 copies of 'p'.
    const QByteArray longPath = "/" + QByteArray(4094, 'p');
    VolumeSystemItem* top = root(longPath);
    std::vector<std::pair<FileSystemItem*, QByteArray>> made;
    for (int i = 0; i < 20000; ++i) {
        // 0 to 255 copies of one letter followed by the index, so for example i = 27 gives 27
        // copies of 'b' then "27". Lengths therefore vary, and no two names are alike.
        const QByteArray name = QByteArray(i % 256, char('a' + i % 26)) + QByteArray::number(i);
        FileSystemItem* node =
            i % 3 == 0 ? static_cast<FileSystemItem*>(folder(top, name)) : file(top, name, i, i);
        made.emplace_back(node, name);
    }
    FileSystemItem* unnamed = file(top, "", 1, 1);
    EXPECT_EQ(top->name(), longPath);
    EXPECT_EQ(unnamed->name(), QByteArray());
    for (const auto& [node, name] : made) {
        ASSERT_EQ(node->name(), name);
        ASSERT_EQ(node->path(), longPath + "/" + name);
    }
    // A name as long as a whole chunk cannot fit, and creating the node throws std::length_error.
    EXPECT_THROW(file(top, QByteArray(int(ScanTree::kChunkSize), 'x'), 1, 1), std::length_error);
}

} // namespace

// Hard links: the names of one file met by two stages become one file under the first name in
// byte order; when a standing name leaves, another takes its place.
TEST(ScanTreeTest, NamesOfOneFileStandUnderTheFirstAndHandOverWhenItLeaves) {
    // Five files all named "f", one in each of the folders a to e under /r.
    auto tree = ScanTree::create();
    VolumeSystemItem* root = VolumeSystemItem::initWithPath(*tree, "/r", 0, 0);
    std::map<QByteArray, FileSystemItem*> names;
    for (const QByteArray folder : {"a", "b", "c", "d", "e"}) {
        auto* sub = FolderSystemItem::initWithPathSize(*tree, folder, root, 0, false, 0, false, 0);
        names[folder] = FileSystemItem::initWithPathSize(*tree, "f", sub, 8, 0, false, 8);
    }
    EXPECT_FALSE(tree->hasOtherNames());
    EXPECT_TRUE(tree->linkedNamesAt(root).empty());
    // The first two calls make two groups, {b, c} standing under b and {a, d} standing under a.
    tree->addOtherName(names["c"], names["b"]);
    tree->addOtherName(names["d"], names["a"]);
    EXPECT_EQ(tree->standingName(names["c"]), names["b"]);
    // A later stage meets "b" beside "a": both files are one, under "a".
    tree->addOtherName(names["b"], names["a"]);
    for (const QByteArray folder : {"a", "b", "c", "d"})
        EXPECT_EQ(tree->standingName(names[folder]), names["a"]) << folder.constData();
    // The other names of c are listed in order, without c itself.
    EXPECT_EQ(tree->otherNamesOf(names["c"]),
              (std::vector<FileSystemItem*>{names["a"], names["b"], names["d"]}));
    // Four of the names lie under root, while e never joined a group.
    EXPECT_EQ(tree->linkedNamesAt(root).size(), 4u);
    EXPECT_TRUE(tree->linkedNamesAt(names["e"]->parent()).empty());
    EXPECT_TRUE(tree->otherNamesOf(names["e"]).empty());

    // When a leaves, b takes over, since it sorts before c and d.
    tree->forgetName(names["a"]);
    EXPECT_EQ(tree->standingName(names["d"]), names["b"]) << "the first in byte order";
    tree->forgetName(names["b"], names["d"]);
    EXPECT_EQ(tree->standingName(names["c"]), names["d"]) << "the one the caller chose";
    // Once c leaves, d is the last name of its group. It then has no other names, and nothing
    // remains linked under root.
    tree->forgetName(names["c"]);
    EXPECT_TRUE(tree->otherNamesOf(names["d"]).empty());
    EXPECT_TRUE(tree->linkedNamesAt(root).empty());
}
