#include "FileTree/FileSystemItem.h"
#include "Selection/AutoSelectName.h"

std::unique_ptr<AutoSelectName>
AutoSelectName::buildAutoSelectNameForFileItem(FileSystemItem* item) {
    if (!item)
        return nullptr;
    const bool removeExtension = !item->isDir() || item->isPackage();
    return buildAutoSelectNameForNodeName(item->name(), item->parent() == nullptr, removeExtension);
}

std::uint8_t FileSystemItem::autoSelectNameKind() const {
    // The record depends on the name and on how it is read, as buildAutoSelectNameForFileItem
    // reads it: a root's name is a whole path, and a file or a package loses its extension.
    // Whether a folder is a package is worked out once and kept, from any thread.
    const bool isRoot = parent() == nullptr;
    const bool removeExtension = !isDir() || const_cast<FileSystemItem*>(this)->isPackage();
    return std::uint8_t((isRoot ? kRootName : 0) | (removeExtension ? kNameWithoutExtension : 0));
}

AutoSelectName* FileSystemItem::getAutoSelectData() {
    // Kept by the tree under the name rather than on the node: only the few nodes in groups
    // ever ask, and nodes alike in name and kind share one record.
    const std::uint8_t nameKind = autoSelectNameKind();
    if (void* shared = objectByName(nullptr, nameKind, nullptr))
        return static_cast<AutoSelectName*>(shared);
    if (auto built = AutoSelectName::buildAutoSelectNameForNodeName(
            name(), (nameKind & kRootName) != 0, (nameKind & kNameWithoutExtension) != 0))
        return adoptAutoSelectName(std::move(built), nameKind);
    return nullptr;
}

const AutoSelectName* FileSystemItem::getAutoSelectDataIfBuilt() const {
    return static_cast<const AutoSelectName*>(objectByName(nullptr, autoSelectNameKind(), nullptr));
}
