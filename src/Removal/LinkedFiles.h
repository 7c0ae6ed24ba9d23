#pragma once

#include <QByteArray>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A file with several names (hard links) leaves the disk only with its last name. Moving a
// name to the Trash keeps its file on disk; emptying the Trash frees the file only when every
// one of its names lies there. So what a run that moves copies to the Trash counts as
// cleaned is, for each copy, the bytes of its files that have no name left outside the
// Trash once it is there: a file with one name, or one whose other names lie in that Trash
// already (counted with the last of them, whoever moved the others there and whenever: the
// Trash itself is read), but never a file that keeps a name elsewhere.
//
// One object serves one run; its calls come one after the other (the remover's one copy in
// work at a time).
class LinkedFiles final {
public:
    // A file with more than one name, as it stood before a move.
    struct File {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t links = 0;     // its names on disk (st_nlink)
        std::uint64_t namesHere = 0; // how many of them lie at or below the item
        std::int64_t size = 0;
    };

    // The files at or below the entry `name` of the open folder `dirFd` (a file, or a folder
    // and everything below it) that have more than one name, each once. Never follows a
    // symbolic link below. Empty when nothing there can be read. Any thread.
    static std::vector<File> filesWithSeveralNames(int dirFd, const char* name);

    // The item whose files are `files` (read just before) went to the Trash, where it now lies
    // at `movedTo` (in the Trash's files/ folder); `size` is the size it was scanned with,
    // each name counted. Answers the bytes that no longer have a name outside the Trash
    // (`size` less the names of files that still have one elsewhere), and how many of its
    // files still have one. The first time a run moves a file with several names into a
    // Trash, that Trash's files/ folder is read for the names lying there; the run's own later
    // moves are added to what it found. A Trash that cannot be read counts only this run's
    // moves. File work of the remover's (a copy's, watched): any thread.
    struct Moved {
        std::uint64_t freedBytes = 0;
        std::uint64_t filesLeftUnderOtherNames = 0;
    };
    Moved moveToTrash(std::uint64_t size, const std::vector<File>& files,
                      const QByteArray& movedTo);

private:
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    // Per Trash (its files/ folder): the names of each file with several names lying there.
    std::map<QByteArray, std::map<Key, std::uint64_t>> m_namesInTrash;
};
