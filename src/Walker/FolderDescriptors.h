#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class FolderSystemItem;

// Open descriptors of the folders of a scanned tree, so that the files inside them are opened
// by name alone: opening every file by its full path walks the whole path in the kernel each
// time. Keeps at most `capacity` folders open, letting go of the one used longest ago. A
// large set is split into shards by folder, each with its own lock and its own share of the
// capacity (the one used longest ago within the shard goes), so the digest threads asking
// for a folder per file do not queue on one lock.
// A descriptor taken stays open while its holder keeps it, even after it leaves the set.
// The folders are nodes of trees the caller keeps alive as long as this object. Safe from
// any thread.
class FolderDescriptors final {
public:
    class Descriptor {
    public:
        explicit Descriptor(int fd) : m_fd(fd) {}
        ~Descriptor();
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(const Descriptor&) = delete;
        int fd() const { return m_fd; }

    private:
        const int m_fd;
    };

    // `foldersPerRun`: how many folders one run of digests may hold open at once beyond
    // these (see foldersPerRun()).
    explicit FolderDescriptors(std::size_t capacity, std::size_t foldersPerRun = 64);
    // Sized to the descriptors the process may have (compareDescriptorShare).
    static std::shared_ptr<FolderDescriptors> forCompare();
    FolderDescriptors(const FolderDescriptors&) = delete;
    FolderDescriptors& operator=(const FolderDescriptors&) = delete;

    // As many folders as the process may keep open without starving the rest of it: a
    // quarter of its descriptor limit, at most 4096, and less when the limit is low (see
    // compareDescriptorShare).
    static std::size_t defaultCapacity();
    // The most folders one run of digests holds open at once: a run of files from more
    // folders is read in parts. Under a low limit, descriptors held by runs beyond the kept
    // ones would otherwise leave none to open the files with.
    std::size_t foldersPerRun() const { return m_foldersPerRun; }

    // The folder open for looking up names inside it (its path is followed as any path to
    // one of its files would be); nothing when it cannot be opened, or when its path now
    // leads to another folder than the one the walk read (its walked identity).
    // `replaced`, when given, tells that last case apart: the folder's files are then not to
    // be read by their paths either. A folder below one kept open is opened from there by the
    // names between them, which the kernel follows as it would the whole path; one far below
    // every kept folder is opened in steps (kStepNames), which are kept too, so that folders
    // nested thousands deep are each opened at the cost of a few dozen names.
    std::shared_ptr<const Descriptor> descriptorOf(const FolderSystemItem* folder,
                                                   bool* replaced = nullptr);

    std::size_t openCount() const;

    // A folder more than this many names below every folder kept open is opened in steps of
    // this many names, each of them kept (see descriptorOf).
    static constexpr std::size_t kStepNames = 64;

private:
    using Entry = std::pair<const FolderSystemItem*, std::shared_ptr<const Descriptor>>;
    struct Shard {
        mutable std::mutex mutex;
        std::size_t capacity = 0;
        // Most recently used first.
        std::list<Entry> entries;
        std::unordered_map<const FolderSystemItem*, std::list<Entry>::iterator> byFolder;
    };
    Shard& shardOf(const FolderSystemItem* folder);
    // The folder's kept descriptor, now used last; nothing when none is kept.
    std::shared_ptr<const Descriptor> cached(const FolderSystemItem* folder);
    // Keeps `opened` for `folder` and answers it, or the one kept meanwhile by another thread.
    std::shared_ptr<const Descriptor> keep(const FolderSystemItem* folder,
                                           std::shared_ptr<const Descriptor> opened);
    static std::shared_ptr<const Descriptor> openByPath(const FolderSystemItem* folder);
    // Keeps `opened` when it is the folder the walk read at `folder`; otherwise nothing, and
    // `replaced` is set.
    std::shared_ptr<const Descriptor> keepVerified(const FolderSystemItem* folder,
                                                   std::shared_ptr<const Descriptor> opened,
                                                   bool* replaced);

    const std::size_t m_capacity;
    const std::size_t m_foldersPerRun;
    std::vector<std::unique_ptr<Shard>> m_shards;
};
