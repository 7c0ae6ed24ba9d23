#pragma once

#include <memory>

class DuplicatesHeap;

// What the similar-folder list reports: the chosen pair of folders, or null.
class HeapsPickerProtocol {
public:
    virtual ~HeapsPickerProtocol() = default;
    virtual void heapSelected(const std::shared_ptr<DuplicatesHeap>& heap) = 0;
};
