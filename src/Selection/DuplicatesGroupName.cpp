// A group's name: the name of the copy that is not named as a copy of another. It reads names
// with the copy-name rules, so it lives with them.
#include "FileTree/FileSystemItem.h"
#include "FileTree/FileType.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesGroup.h"
#include "Results/GroupContent.h"
#include "Selection/AutoSelectName.h"

QString DuplicatesGroup::calculateGroupName() const {
    if (!m_pContent || m_pContent->getItems().empty()) {
        return QString();
    }
    const DuplicateItem* chosen = m_pContent->getItems().front().get();
    for (const auto& item : m_pContent->getItems()) {
        const FileSystemItem* node = item->getFileSystemItem();
        if (!node) {
            continue;
        }
        QByteArray name = node->name();
        if (!node->isDir()) {
            const QByteArray extension = FileType::pathExtension(name);
            if (!extension.isEmpty()) {
                name.chop(extension.size() + 1);
            }
        }
        const QString lower = QString::fromUtf8(name).toLower();
        if (AutoSelectName::calculateOriginalNameOfName(lower, true) == lower) {
            chosen = item.get();
            break;
        }
    }
    const FileSystemItem* node = chosen->getFileSystemItem();
    return node ? node->displayName() : QString();
}
