#pragma once

#include <memory>

class DuplicatesGroup;

// What the group list reports: the chosen group, or null.
class FileListProtocol {
public:
    virtual ~FileListProtocol() = default;
    virtual void groupSelected(const std::shared_ptr<DuplicatesGroup>& group) = 0;
};
