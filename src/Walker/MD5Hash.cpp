#include "MD5Hash.h"

#include "Platform/ReadOnlyFile.h"

// MD5's own functions rather than the EVP interface: the same assembly, no state shared
// between threads, and nothing to set up for the process. The first EVP digest loads
// OpenSSL's provider machinery (its configuration, the default provider and the table of
// every algorithm it offers), which keeps about 2 MiB more resident for the rest of the
// process only to compute MD5. OpenSSL 3 marks these functions deprecated in favour of EVP
// but still ships them.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr std::uint64_t kDefaultReadLength = 8192;
constexpr std::uint64_t kPageSize = 4096;
// Files from this size on have their later pieces start on page boundaries.
constexpr std::uint64_t kPageAlignFrom = 3 * kPageSize + 1;
// Read lengths up to this size use a buffer on the stack; larger ones one heap buffer per
// call. Either way nothing is allocated per read. The stack pages a digest thread touches
// stay resident for the thread's life: reads of 16 KiB digest as fast as reads of 64 KiB
// (the digest, not the copy out of the page cache, takes the time) and keep about half a MiB
// less resident over a pool of eight digest threads.
constexpr std::size_t kStackBuffer = 16 * 1024;

// One digest in progress, on the caller's stack.
class Digest {
public:
    Digest() { m_ok = MD5_Init(&m_context) == 1; }
    bool add(const char* data, std::size_t length) {
        m_ok = m_ok && MD5_Update(&m_context, data, length) == 1;
        return m_ok;
    }
    std::optional<QString> finish() {
        unsigned char digest[MD5_DIGEST_LENGTH];
        if (!m_ok || MD5_Final(digest, &m_context) != 1)
            return std::nullopt;
        static constexpr char kHex[] = "0123456789abcdef";
        char text[2 * MD5_DIGEST_LENGTH];
        for (int i = 0; i < MD5_DIGEST_LENGTH; ++i) {
            text[2 * i] = kHex[digest[i] >> 4];
            text[2 * i + 1] = kHex[digest[i] & 0x0f];
        }
        return QString::fromLatin1(text, 2 * MD5_DIGEST_LENGTH);
    }

private:
    MD5_CTX m_context;
    bool m_ok = false;
};

// A read buffer of `length` bytes: on the stack when small enough.
class ReadBuffer {
public:
    explicit ReadBuffer(std::size_t length) : m_length(length) {
        if (length > kStackBuffer)
            m_heap.resize(length);
    }
    char* data() { return m_heap.empty() ? m_stack.data() : m_heap.data(); }
    std::size_t length() const { return m_length; }

private:
    std::size_t m_length;
    std::array<char, kStackBuffer> m_stack;
    std::vector<char> m_heap;
};

std::optional<QString> hashWholeFile(const ReadOnlyFile& file, std::uint64_t readLength) {
    Digest digest;
    // The bytes go into the digest in file order whatever the read length, so reads of at
    // least the stack buffer's length give the same digest with fewer calls: a small file is
    // taken in one read.
    ReadBuffer buffer(std::max<std::uint64_t>(readLength, kStackBuffer));
    const std::int64_t sizeWhenOpened = file.size();
    // Read-ahead advice only pays when more than one read is needed.
    if (sizeWhenOpened > static_cast<std::int64_t>(buffer.length()))
        file.adviseSequential();
    std::int64_t offset = 0;
    for (;;) {
        const std::int64_t n = file.readAt(buffer.data(), buffer.length(), offset);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return digest.finish();
        if (!digest.add(buffer.data(), static_cast<std::size_t>(n)))
            return std::nullopt;
        offset += n;
        // A read shorter than asked that reaches the size the file had when it was opened is
        // its end: no further read is needed to learn that. A shorter read before that size
        // (a file system that hands out less, a file that shrank) reads on.
        if (n < static_cast<std::int64_t>(buffer.length()) && offset >= sizeWhenOpened)
            return digest.finish();
    }
}

} // namespace

std::optional<QString> MD5HashOfBytes(const char* data, std::size_t length) {
    Digest digest;
    if (!digest.add(data, length))
        return std::nullopt;
    return digest.finish();
}

std::optional<QString> MD5HashOfFile(const QByteArray& path, std::uint64_t readLength) {
    return MD5HashOfFile(ReadOnlyFile(path), readLength);
}

std::optional<QString> MD5HashOfFile(const ReadOnlyFile& file, std::uint64_t readLength) {
    if (readLength == 0)
        readLength = kDefaultReadLength;
    if (!file.isOpen())
        return std::nullopt;
    return hashWholeFile(file, readLength);
}

std::optional<QString> MD5HashOfFilePartly(const QByteArray& path, std::uint64_t readLength,
                                           std::uint64_t fileSize, std::uint64_t threshold,
                                           std::uint64_t blockLength) {
    return MD5HashOfFilePartly(ReadOnlyFile(path), readLength, fileSize, threshold, blockLength);
}

std::optional<QString> MD5HashOfFilePartly(const ReadOnlyFile& file, std::uint64_t readLength,
                                           std::uint64_t fileSize, std::uint64_t threshold,
                                           std::uint64_t blockLength) {
    if (readLength == 0)
        readLength = kDefaultReadLength;
    if (blockLength > 0)
        readLength = std::min(readLength, blockLength);

    // A block of 0 would make three empty pieces and so one digest for every file: such a
    // file is hashed whole instead. "Three blocks exceed the size" is written as a division
    // so that a huge block cannot overflow.
    if (blockLength == 0 || fileSize == 0 || fileSize < threshold || blockLength > fileSize / 3)
        return MD5HashOfFile(file, readLength);

    std::uint64_t endOffset = fileSize - blockLength;
    std::uint64_t middleOffset = (fileSize - blockLength) / 2;
    if (fileSize >= kPageAlignFrom) {
        endOffset -= endOffset % kPageSize;
        middleOffset -= middleOffset % kPageSize;
    }
    const std::uint64_t offsets[3] = {0, endOffset, middleOffset};

    if (!file.isOpen())
        return std::nullopt;
    Digest digest;
    ReadBuffer buffer(readLength);
    // Only the three pieces are wanted: no read-ahead beyond them, and all three asked for
    // at once so the device can fetch them together.
    file.adviseRandom();
    for (const std::uint64_t offset : offsets)
        file.adviseWillNeed(static_cast<std::int64_t>(offset),
                            static_cast<std::int64_t>(blockLength));

    for (const std::uint64_t offset : offsets) {
        std::uint64_t taken = 0;
        // Every read asks for the whole read length, as the pieces are defined; with the
        // usual block that is a multiple of the read length each piece is exactly one block.
        while (taken < blockLength) {
            const std::int64_t n = file.readAt(buffer.data(), buffer.length(),
                                               static_cast<std::int64_t>(offset + taken));
            if (n < 0)
                return std::nullopt;
            if (n == 0)
                break;
            if (!digest.add(buffer.data(), static_cast<std::size_t>(n)))
                return std::nullopt;
            taken += static_cast<std::uint64_t>(n);
        }
    }
    return digest.finish();
}
