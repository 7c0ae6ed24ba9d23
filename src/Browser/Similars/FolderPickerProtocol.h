#pragma once

#include <memory>

class HeapsFolderData;

// What the folder list of the similar-folders view reports: the chosen folder, or null.
class FolderPickerProtocol {
public:
    virtual ~FolderPickerProtocol() = default;
    virtual void folderSelected(const std::shared_ptr<HeapsFolderData>& folder) = 0;
};
