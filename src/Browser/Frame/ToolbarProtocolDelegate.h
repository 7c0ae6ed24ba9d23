#pragma once

#include "FileTree/DuplicatesCategoryType.h"

// What the results screen does when the toolbar switches views. Sent only for a press on
// a button that was not already the selected one and that its rule allows.
class ToolbarProtocolDelegate {
public:
    virtual ~ToolbarProtocolDelegate() = default;
    virtual void overviewPressed() = 0;
    // A category's button (its type), or All Files (-1).
    virtual void categoryPressed(int type) = 0;
    virtual void heapsPressed() = 0;

    void allFilesPressed() { categoryPressed(DuplicatesCategoryTypeUnknown); }
    void picturesPressed() { categoryPressed(DuplicatesCategoryTypeImage); }
    void moviesPressed() { categoryPressed(DuplicatesCategoryTypeVideo); }
    void musicPressed() { categoryPressed(DuplicatesCategoryTypeMusic); }
    void documentsPressed() { categoryPressed(DuplicatesCategoryTypeDocument); }
    void archivesPressed() { categoryPressed(DuplicatesCategoryTypeArchive); }
    void othersPressed() { categoryPressed(DuplicatesCategoryTypeOther); }
    void foldersPressed() { categoryPressed(DuplicatesCategoryTypeFolder); }
};
