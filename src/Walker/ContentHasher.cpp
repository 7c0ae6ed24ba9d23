/*
 * Supplies the hashing object used for whole-file digests, partial digests and first looks, either
 * by path or by an open folder descriptor and a name. The base class provides the defaults. Its
 * in-folder calls fall back to the path calls through the node's path, its batch calls loop over
 * the files one at a time, and its first looks return nullopt. FileSystemHasher overrides every
 * call so each one works on the file itself, opening in-folder files relative to their folder's
 * descriptor. standard() hands out either the hasher given to setStandard() or a single built-in
 * FileSystemHasher, under one mutex.
 */
#include "ContentHasher.h"

#include "FileManagerUtils.h"
#include "FileTree/FileSystemItem.h"
#include "Platform/ReadOnlyFile.h"
#include "Walker/FirstLook.h"
#include "Walker/MD5Hash.h"
#include "Walker/RunReader.h"

#include <mutex>
#include <vector>

namespace {

class FileSystemHasher final : public ContentHasher {
public:
    std::optional<QString> hashforFile(const QByteArray& path) override {
        return FileManagerUtils::hashforFile(path);
    }
    std::optional<QString> hashforFilePartly(const QByteArray& path, std::uint64_t size,
                                             std::uint64_t blockLength,
                                             std::uint64_t threshold) override {
        return FileManagerUtils::hashforFilePartlyWithSizeHashPartBlockLengthForFilesGreatherThan(
            path, size, blockLength, threshold);
    }
    std::optional<QString> hashforFileIn(const FileInFolder& file) override {
        // Opens the file relative to its folder's descriptor instead of resolving the node's path.
        return FileManagerUtils::hashforFile(ReadOnlyFile(file.folderFd, file.name));
    }
    std::optional<QString> hashforFilePartlyIn(const FileInFolder& file, std::uint64_t size,
                                               std::uint64_t blockLength,
                                               std::uint64_t threshold) override {
        return FileManagerUtils::hashforFilePartlyWithSizeHashPartBlockLengthForFilesGreatherThan(
            ReadOnlyFile(file.folderFd, file.name), size, blockLength, threshold);
    }
    bool readsInRuns() const override { return true; }
    void hashforFilesIn(std::span<HashInFolder> files) override {
        // Reused across calls on the same thread so its capacity survives; cleared first, so
        // request i always matches file i.
        thread_local std::vector<RunReader::Request> requests;
        requests.clear();
        for (const HashInFolder& file : files)
            requests.push_back({file.file.folderFd, file.file.name, file.size, 0, {}});
        // The index maps a request back to its file. Null bytes fall back to hashing that one file
        // on its own.
        RunReader::read(requests, [&](std::size_t index, const RunReader::Bytes* bytes) {
            HashInFolder& file = files[index];
            // Read whole in one piece, as the walk found it: that piece is the whole content.
            file.digest = bytes ? MD5HashOfBytes(bytes->pieces[0].data(), bytes->pieces[0].size())
                                : hashforFileIn(file.file);
        });
    }
    bool hasFirstLook() const override { return true; }
    std::optional<std::uint64_t> firstLookIn(const FileInFolder& file, std::uint64_t size,
                                             std::uint64_t blockLength,
                                             std::uint64_t threshold) override {
        return firstLookOfFile(file.folderFd, file.name, size, blockLength, threshold);
    }
    std::optional<std::uint64_t> firstLook(const QByteArray& path, std::uint64_t size,
                                           std::uint64_t blockLength,
                                           std::uint64_t threshold) override {
        return firstLookOfFile(path, size, blockLength, threshold);
    }
    void firstLooksIn(std::span<LookInFolder> files, std::uint64_t blockLength,
                      std::uint64_t threshold) override {
        // The same per-thread reuse as above: request i matches file i.
        thread_local std::vector<FirstLookRequest> requests;
        requests.clear();
        for (const LookInFolder& file : files)
            requests.push_back({file.file.folderFd, file.file.name, file.size, std::nullopt});
        firstLooksOfFiles(requests, blockLength, threshold);
        // The batch call fills each request's look, which is copied back by index.
        for (std::size_t i = 0; i < files.size(); ++i)
            files[i].look = requests[i].look;
    }
};

// Guards g_replacement, which stays null until setStandard() gives a hasher.
std::mutex g_standardMutex;
std::shared_ptr<ContentHasher> g_replacement;

} // namespace

std::optional<QString> ContentHasher::hashforFileIn(const FileInFolder& file) {
    // The default resolves the node's path and hashes by path, ignoring the folder descriptor.
    return hashforFile(file.item->path());
}

std::optional<QString> ContentHasher::hashforFilePartlyIn(const FileInFolder& file,
                                                          std::uint64_t size,
                                                          std::uint64_t blockLength,
                                                          std::uint64_t threshold) {
    return hashforFilePartly(file.item->path(), size, blockLength, threshold);
}

std::optional<std::uint64_t> ContentHasher::firstLookIn(const FileInFolder&, std::uint64_t,
                                                        std::uint64_t, std::uint64_t) {
    // The base class gives no first look, for either form.
    return std::nullopt;
}

std::optional<std::uint64_t> ContentHasher::firstLook(const QByteArray&, std::uint64_t,
                                                      std::uint64_t, std::uint64_t) {
    return std::nullopt;
}

void ContentHasher::hashforFilesIn(std::span<HashInFolder> files) {
    // The default batch hashes each file in turn through the single-file call.
    for (HashInFolder& file : files)
        file.digest = hashforFileIn(file.file);
}

void ContentHasher::firstLooksIn(std::span<LookInFolder> files, std::uint64_t blockLength,
                                 std::uint64_t threshold) {
    for (LookInFolder& file : files)
        file.look = firstLookIn(file.file, file.size, blockLength, threshold);
}

std::shared_ptr<ContentHasher> ContentHasher::standard() {
    // Built once on first use, with thread-safe initialisation, and never released.
    static const std::shared_ptr<ContentHasher> fileSystem = std::make_shared<FileSystemHasher>();
    const std::lock_guard lock(g_standardMutex);
    // A replacement wins while set, and setStandard(nullptr) brings back the built-in hasher. The
    // returned shared pointer keeps the hasher alive even if it is replaced later.
    return g_replacement ? g_replacement : fileSystem;
}

void ContentHasher::setStandard(std::shared_ptr<ContentHasher> hasher) {
    const std::lock_guard lock(g_standardMutex);
    g_replacement = std::move(hasher);
}
