/*
 * Builds duplicate groups for group-list tests out of relative paths, making folder nodes on
 * demand and caching them so copies in one folder share a parent. group() turns each path into a
 * node, adds the nodes to the container as one group and records a label for it. publish() hands
 * the finished container to the manager, so it comes after every group is made. describe() maps
 * list rows back to those labels. SetUp clears categories and sets the sort to size descending,
 * and TearDown sets that sort again.
 */
#pragma once

#include "ResultFixture.h"

#include "Browser/Common/CategoryStateManager.h"
#include "Browser/GroupList/GroupListRows.h"
#include "Categories/Settings.h"

#include <QHash>
#include <QStringList>

#include <map>
#include <ostream>

// Row lists read as text in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// Groups made from nodes named by relative paths ("A/x.jpg"); the files exist on disk only
// when asked for (sizes up to 10^10 bytes stay in the nodes alone). Each group gets a label
// for reading row lists.
struct GroupListFixture : ResultFixture {
    // Keyed by the full relative path ("A/B"), so each folder node is made once; the empty path is
    // the root and is never stored here.
    std::map<QByteArray, FolderSystemItem*> folders;
    QHash<const DuplicatesGroup*, QString> labels;

    void SetUp() override {
        ResultFixture::SetUp();
        CategoryStateManager::sharedManager().removeGategoryItems();
        Settings::setSortType(Settings::SortTypeSize);
        Settings::setSortDirection(Settings::SortDirectionDescending);
        Settings::setAutoNeverSelectFolders({});
    }
    void TearDown() override {
        Settings::setSortType(Settings::SortTypeSize);
        Settings::setSortDirection(Settings::SortDirectionDescending);
        ResultFixture::TearDown();
    }

    FolderSystemItem* folderAt(const QByteArray& path) {
        if (path.isEmpty())
            return root;
        auto found = folders.find(path);
        if (found != folders.end())
            return found->second;
        const qsizetype slash = path.lastIndexOf('/');
        // Recurses on the part before the last slash: for "A/B", "A" is found or made under root
        // first, then "B" under it.
        FolderSystemItem* parent = folderAt(slash < 0 ? QByteArray() : path.left(slash));
        FolderSystemItem* made = folder(parent, slash < 0 ? path : path.mid(slash + 1));
        folders[path] = made;
        return made;
    }

    FileSystemItem* node(const QByteArray& path, qint64 size, bool onDisk, char fill) {
        const qsizetype slash = path.lastIndexOf('/');
        FolderSystemItem* parent = folderAt(slash < 0 ? QByteArray() : path.left(slash));
        const QByteArray name = slash < 0 ? path : path.mid(slash + 1);
        if (onDisk)
            return file(parent, name, int(size), fill);
        // With onDisk false no file is written, so the size lives in the node alone.
        return FileSystemItem::initWithPathSize(*tree, name, parent, size, 0, false, size);
    }

    std::shared_ptr<DuplicatesGroup> group(const QString& label, const QList<QByteArray>& paths,
                                           qint64 size, bool onDisk = false, char fill = 'x') {
        QList<FileSystemItem*> nodes;
        for (const QByteArray& path : paths)
            nodes << node(path, size, onDisk, fill);
        auto made = container->addGroupWithItems(nodes);
        // A failed add fails the test and leaves the group unlabelled; callers get null.
        EXPECT_TRUE(made) << label.toStdString();
        if (made)
            labels.insert(made.get(), label);
        return made;
    }

    void publish() {
        container->saveRoots({root});
        DuplicatesManager::sharedManager().setDuplicateContainer(container);
    }

    // The rows as labels, headers as "[title]", the closing row as "<all>".
    QStringList describe(const GroupListRows& rows) const {
        QStringList out;
        for (int row = 0; row < rows.rowCount(); ++row) {
            if (const GroupListEntry* entry = rows.entryAt(row))
                out << labels.value(entry->group.get(), QStringLiteral("?"));
            else if (rows.isHeaderRow(row))
                out << QLatin1Char('[') + rows.headerTitleAt(row) + QLatin1Char(']');
            else
                out << QStringLiteral("<all>");
        }
        return out;
    }
};
