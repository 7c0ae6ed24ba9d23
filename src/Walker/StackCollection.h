#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

class FolderSystemItem;

// One folder waiting to be read: the node its entries get as parent, and the folder's path
// bytes (a reference any walker thread can open) with the device and inode it had when it
// was listed, so a folder swapped for another one meanwhile is not read.
struct StackItem_Folder {
    FolderSystemItem* folderItem = nullptr;
    QByteArray path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // The folder is the top of a mounted file system, where a volume's Trash lives.
    bool isVolumeTop = false;
};

// A walker's own last-in-first-out stack of folders still to read. Used by one thread.
class StackCollection final {
public:
    void pushItem(StackItem_Folder item) { m_items.push_back(std::move(item)); }
    // Answers false on an empty stack.
    bool popItem(StackItem_Folder& out) {
        if (m_items.empty())
            return false;
        out = std::move(m_items.back());
        m_items.pop_back();
        return true;
    }
    std::uint64_t nDepth() const { return m_items.size(); }
    // The folder pushed longest ago (the one popped last), or null on an empty stack.
    const StackItem_Folder* bottomItem() const {
        return m_items.empty() ? nullptr : &m_items.front();
    }
    void dropBottomItem() {
        if (!m_items.empty())
            m_items.erase(m_items.begin());
    }
    void clearStack() { m_items.clear(); }

private:
    std::vector<StackItem_Folder> m_items;
};
