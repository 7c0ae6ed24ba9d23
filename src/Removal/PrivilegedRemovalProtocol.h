#pragma once

// The private channel between the application and its privileged removal tool "Tarvique".
// Shared by both sides; plain POSIX so that the tool, which runs as root, needs nothing
// but the C library.
//
// The tool listens on an abstract Unix socket named after the server name it was started
// with ("com.velquor.duplicates.cleaner.<six digits>"). It accepts exactly one client, and
// only when the kernel reports (SO_PEERCRED) that the client is the process that started
// it; every other connection is closed at once. An accepted client first receives the
// greeting below. The application checks the same way that the socket's owner is the
// process it launched, so a squatter on the name cannot answer in the tool's place.
//
// Request:  'R', the length of the body as 4 bytes, then the body (encodeRemoval): the copy
//           (the item's path and its whole recorded identity as the scan saw it, as
//           ScannedCopy::encode() writes it), whether a copy of its group that stays must
//           still stand when it is claimed, and those copies' records the same way. The tool
//           checks them right before its first unlink, and removes nothing unless one still
//           stands as recorded (a mirror of the item went away with its claim).
// Put back: 'P', the length of the body as 4 bytes, then the item's path and the private
//           name an earlier tool claimed it as (encodePutBack): what that tool left, after it
//           ended half-way, is given its name back, never replacing anything. Answered like
//           a removal ('Y' when the name is back).
// Find:     'F', the length of the body as 4 bytes, then a copy as ScannedCopy::encode()
//           writes it: the item an earlier tool may have claimed without telling its private
//           name (it ended right after its claim) is looked for among the private names of
//           its folder by its device, inode and kind, and given its name back, never
//           replacing anything. 'Y' when the name is back; 'N' with ENOENT when no private
//           name holds it, or with the place it lies at when its name was taken.
// Claimed:  'C', the length of the name as 4 bytes, then the private name (in the item's own
//           folder) the tool renames the item to. Sent right before the claim's rename, so
//           that a tool that ends half-way (killed, crashed), or whose disk stops answering at
//           the rename, leaves nothing hidden: the application then puts what is left back
//           under its name, or says where it lies (finding it under its own name when the
//           rename never happened). A request that goes no further than its checks has none.
// Progress: 'p', then how far the removal came, 8 bytes each: the entries below the item the
//           check after the claim saw, those of them removed, and the bytes that freed. Sent
//           while a removal request is served whenever a call of it (any call: a look at an
//           entry, a rename, an unlink) answered since the last notice, at most every
//           kProgressNoticeMs: a request whose disk stops answering sends none, and the
//           application gives it up after a while.
// Give up:  'G', one byte, from the application while a removal request is served: it gives
//           the request up. The tool removes nothing more, gives what it claimed its name back
//           at once (without waiting for the removal, which may wait on another disk), and
//           tells so: 'B' followed by an answer's fields after its first byte (below), whose
//           place is empty when the item is back under its name or was never claimed. It then
//           ends. A client that hangs up instead has what was claimed given back all the same.
// Answer:   'Y' when the path was removed, else 'N'; then, all numbers big-endian: the errno
//           value of the refusal or failure (0 with 'Y') as 4 bytes; a byte of flags
//           (kAnswerLocked: an entry is immutable or append-only; kAnswerPartly: part of it
//           was removed before the removal stopped; kAnswerLastCopy: no copy that stays is
//           left; kAnswerKeptCopyNotChecked: none stood and one could not be read;
//           kAnswerKeptCopyChanged: none stood, and one is there but changed); the bytes
//           freed (only files whose last name went), the entries left of what the check saw (a
//           removal stopped part-way) and the files of which a name went while another name keeps
//           them on disk, 8 bytes each; the length of where what is left lies as 4 bytes and that
//           path (empty when it is back under its own name or nothing is left); then the count
//           of files with other names whose change time the removal moved and nothing else
//           (RenewedChangeTime) as 4 bytes, and each as six numbers of 8 bytes: device, inode,
//           size, modification time, the change time before and after.
//
// A request whose copy cannot be read (too long a path, a malformed list) is answered 'N'
// with its reason; the tool keeps serving. Only a broken channel ends it.
//
// The tool removes the item only when its own run of the re-check (ScannedCopy, the same
// code the application runs) finds at the path exactly the copy described, every entry of a
// folder included, and then removes only the entries that check saw. See
// tools/Tarvique/SafeRemoval.h for what it refuses and why.

#include "FileTree/RenewedChangeTime.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace PrivilegedRemovalProtocol {

inline constexpr char kServerNamePrefix[] = "com.velquor.duplicates.cleaner";
inline constexpr char kGreeting[] = "TARVIQUE/10\n";
inline constexpr std::size_t kGreetingLength = sizeof(kGreeting) - 1;
inline constexpr char kRemoveRequest = 'R';
inline constexpr char kPutBackRequest = 'P';
inline constexpr char kFindRequest = 'F';
inline constexpr char kAnswerYes = 'Y';
inline constexpr char kAnswerNo = 'N';
inline constexpr char kClaimedNotice = 'C';
inline constexpr char kProgressNotice = 'p';
inline constexpr char kGiveUpRequest = 'G';
inline constexpr char kGivenBackNotice = 'B';
inline constexpr int kProgressNoticeMs = 1000;
// After 'p': the entries seen, removed, and the bytes freed.
inline constexpr std::size_t kProgressLength = 3 * 8;
inline constexpr unsigned char kAnswerLocked = 1;
inline constexpr unsigned char kAnswerPartly = 2;
inline constexpr unsigned char kAnswerLastCopy = 4;
inline constexpr unsigned char kAnswerKeptCopyNotChecked = 8;
inline constexpr unsigned char kAnswerKeptCopyChanged = 16;
// 'Y' or 'N', the errno value, the flags, the bytes freed, the entries left and the files
// left under other names.
inline constexpr std::size_t kAnswerFixedLength = 1 + 4 + 1 + 8 + 8 + 8;
// A renewed change time in an answer: six numbers of 8 bytes.
inline constexpr std::size_t kRenewedLength = 6 * 8;
// An answer carries at most as many as a request's folder copy could list.
inline constexpr std::uint32_t kMaxRenewedInAnswer = (64u << 20) / kRenewedLength;
// The longest path a notice or an answer carries.
inline constexpr std::uint32_t kMaxAnswerPathLength = 8192;
inline constexpr std::uint32_t kMaxPathLength = 4096;
// 'R' and the copy's length.
inline constexpr std::size_t kRequestHeaderLength = 1 + 4;
// A folder copy lists every entry below it: room for a few hundred thousand names.
inline constexpr std::uint32_t kMaxCopyLength = 64u << 20;

// True for "com.velquor.duplicates.cleaner." followed by exactly six digits.
inline bool isValidServerName(const std::string& name) {
    const std::string prefix = std::string(kServerNamePrefix) + ".";
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
    }
    return true;
}

// The abstract socket address of a server name (a leading NUL byte, then the name).
inline bool makeAddress(const std::string& name, sockaddr_un* address, socklen_t* length) {
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    if (name.empty() || name.size() + 1 > sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path + 1, name.data(), name.size());
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}

// Writes all bytes; never raises SIGPIPE.
inline bool writeFully(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= std::size_t(written);
    }
    return true;
}

// Waits until `fd` can be read (or has ended): 1, 0 once `timeoutMs` passed (negative: no
// bound), -1 on an error.
inline int waitReadable(int fd, int timeoutMs) {
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready < 0 ? -1 : ready;
    }
}

// Reads exactly `size` bytes. `timeoutMs` bounds each wait for more bytes (negative: no
// bound). False on end of stream, error or timeout.
inline bool readFully(int fd, void* data, std::size_t size, int timeoutMs) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t got = ::recv(fd, bytes, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= std::size_t(got);
    }
    return true;
}

inline void putUint32(unsigned char* out, std::uint32_t value) {
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

inline std::uint32_t getUint32(const unsigned char* in) {
    return (std::uint32_t(in[0]) << 24) | (std::uint32_t(in[1]) << 16) |
           (std::uint32_t(in[2]) << 8) | std::uint32_t(in[3]);
}

inline void putUint64(unsigned char* out, std::uint64_t value) {
    putUint32(out, std::uint32_t(value >> 32));
    putUint32(out + 4, std::uint32_t(value));
}

inline std::uint64_t getUint64(const unsigned char* in) {
    return (std::uint64_t(getUint32(in)) << 32) | getUint32(in + 4);
}

inline void putRequestHeader(unsigned char* out, std::uint32_t copyLength,
                             char kind = kRemoveRequest) {
    out[0] = static_cast<unsigned char>(kind);
    putUint32(out + 1, copyLength);
}

// Reads a header written by putRequestHeader. False for an unknown request or too long a
// body.
inline bool getRequestHeader(const unsigned char* in, std::uint32_t* length, char* kind) {
    *kind = char(in[0]);
    if (*kind != kRemoveRequest && *kind != kPutBackRequest && *kind != kFindRequest)
        return false;
    *length = getUint32(in + 1);
    return *length > 0 && *length <= kMaxCopyLength;
}

// The body of a removal request: the copy, whether a copy that stays must still stand, and
// the records of the copies that stay, each record as a length and its bytes.
inline std::string encodeRemoval(const std::string& copy, bool keptCopyNeeded,
                                 const std::vector<std::string>& keepers) {
    std::string out;
    const auto put = [&](std::uint32_t value) {
        unsigned char bytes[4];
        putUint32(bytes, value);
        out.append(reinterpret_cast<const char*>(bytes), 4);
    };
    put(std::uint32_t(copy.size()));
    out += copy;
    out.push_back(char(keptCopyNeeded ? 1 : 0));
    put(std::uint32_t(keepers.size()));
    for (const std::string& keeper : keepers) {
        put(std::uint32_t(keeper.size()));
        out += keeper;
    }
    return out;
}

// What a removal request's body holds; the views point into the bytes read.
struct Removal {
    std::string_view copy;
    bool keptCopyNeeded = false;
    std::vector<std::string_view> keepers;
};

inline bool decodeRemoval(const unsigned char* in, std::size_t size, Removal* removal) {
    const auto take = [&](std::string_view* part) {
        if (size < 4)
            return false;
        const std::uint32_t length = getUint32(in);
        if (length > size - 4)
            return false;
        *part = std::string_view(reinterpret_cast<const char*>(in + 4), length);
        in += 4 + length;
        size -= 4 + length;
        return true;
    };
    if (!take(&removal->copy) || size < 5 || in[0] > 1)
        return false;
    removal->keptCopyNeeded = in[0] == 1;
    const std::uint32_t count = getUint32(in + 1);
    in += 5;
    size -= 5;
    // Each record takes at least its length: a count larger than the bytes is malformed.
    if (count > size / 4)
        return false;
    removal->keepers.resize(count);
    for (std::string_view& keeper : removal->keepers)
        if (!take(&keeper))
            return false;
    return size == 0;
}

// The body of a put-back request: the item's path and the private name it was claimed as,
// each as a length and its bytes.
inline std::string encodePutBack(const std::string& path, const std::string& claimedName) {
    std::string out(4, '\0');
    putUint32(reinterpret_cast<unsigned char*>(out.data()), std::uint32_t(path.size()));
    out += path;
    std::string name(4, '\0');
    putUint32(reinterpret_cast<unsigned char*>(name.data()), std::uint32_t(claimedName.size()));
    return out + name + claimedName;
}

inline bool decodePutBack(const unsigned char* in, std::size_t size, std::string* path,
                          std::string* claimedName) {
    std::string* const parts[] = {path, claimedName};
    for (std::string* part : parts) {
        if (size < 4)
            return false;
        const std::uint32_t length = getUint32(in);
        if (length > kMaxAnswerPathLength || length > size - 4)
            return false;
        part->assign(reinterpret_cast<const char*>(in + 4), length);
        in += 4 + length;
        size -= 4 + length;
    }
    return size == 0;
}

// What the tool did with one request.
struct Answer {
    bool removed = false;
    int error = 0;
    bool locked = false;
    bool partly = false;
    bool lastCopy = false;
    bool keptCopyNotChecked = false;
    bool keptCopyChanged = false;
    std::uint64_t freedBytes = 0;
    std::uint64_t leftEntries = 0;
    std::uint64_t filesLeftUnderOtherNames = 0;
    std::string leftAt;
    std::vector<RenewedChangeTime> renewed;
};

inline std::string encodeAnswer(const Answer& answer) {
    std::string out(kAnswerFixedLength + 4, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    bytes[0] = static_cast<unsigned char>(answer.removed ? kAnswerYes : kAnswerNo);
    putUint32(bytes + 1, std::uint32_t(answer.error));
    bytes[5] = static_cast<unsigned char>(
        (answer.locked ? kAnswerLocked : 0) | (answer.partly ? kAnswerPartly : 0) |
        (answer.lastCopy ? kAnswerLastCopy : 0) |
        (answer.keptCopyNotChecked ? kAnswerKeptCopyNotChecked : 0) |
        (answer.keptCopyChanged ? kAnswerKeptCopyChanged : 0));
    putUint64(bytes + 6, answer.freedBytes);
    putUint64(bytes + 14, answer.leftEntries);
    putUint64(bytes + 22, answer.filesLeftUnderOtherNames);
    const std::size_t length = std::min<std::size_t>(answer.leftAt.size(), kMaxAnswerPathLength);
    putUint32(bytes + kAnswerFixedLength, std::uint32_t(length));
    out.append(answer.leftAt, 0, length);
    const std::size_t count = std::min<std::size_t>(answer.renewed.size(), kMaxRenewedInAnswer);
    std::string renewed(4 + count * kRenewedLength, '\0');
    auto* at = reinterpret_cast<unsigned char*>(renewed.data());
    putUint32(at, std::uint32_t(count));
    at += 4;
    for (std::size_t i = 0; i < count; ++i) {
        const RenewedChangeTime& file = answer.renewed[i];
        for (const std::uint64_t number :
             {file.device, file.inode, std::uint64_t(file.size),
              std::uint64_t(file.modificationTimeNs), std::uint64_t(file.changeTimeBeforeNs),
              std::uint64_t(file.changeTimeAfterNs)}) {
            putUint64(at, number);
            at += 8;
        }
    }
    return out + renewed;
}

// A notice of the claim: 'C', the name's length and the name.
inline std::string encodeClaimedNotice(const std::string& name) {
    std::string out(5, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    bytes[0] = static_cast<unsigned char>(kClaimedNotice);
    putUint32(bytes + 1, std::uint32_t(name.size()));
    return out + name;
}

// Reads a length and that many bytes into `text`. False on a broken channel or too long a
// text.
inline bool readText(int fd, std::string* text, int timeoutMs) {
    unsigned char length[4];
    if (!readFully(fd, length, sizeof(length), timeoutMs))
        return false;
    const std::uint32_t size = getUint32(length);
    if (size > kMaxAnswerPathLength)
        return false;
    text->assign(size, '\0');
    return size == 0 || readFully(fd, text->data(), size, timeoutMs);
}

// How far a removal came, as a progress notice carries it.
struct Progress {
    std::uint64_t seenEntries = 0;
    std::uint64_t removedEntries = 0;
    std::uint64_t freedBytes = 0;
};

inline std::string encodeProgressNotice(const Progress& progress) {
    std::string out(1 + kProgressLength, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    bytes[0] = static_cast<unsigned char>(kProgressNotice);
    putUint64(bytes + 1, progress.seenEntries);
    putUint64(bytes + 9, progress.removedEntries);
    putUint64(bytes + 17, progress.freedBytes);
    return out;
}

// Reads the rest of a progress notice whose first byte has been read.
inline bool readProgressAfter(int fd, Progress* progress, int timeoutMs) {
    unsigned char bytes[kProgressLength];
    if (!readFully(fd, bytes, sizeof(bytes), timeoutMs))
        return false;
    progress->seenEntries = getUint64(bytes);
    progress->removedEntries = getUint64(bytes + 8);
    progress->freedBytes = getUint64(bytes + 16);
    return true;
}

// The notice that what was claimed is given back ('B' and an answer's fields).
inline std::string encodeGivenBackNotice(const Answer& answer) {
    std::string out = encodeAnswer(answer);
    out[0] = kGivenBackNotice;
    return out;
}

// Reads the rest of an answer whose first byte `first` ('Y' or 'N', or 'B' when
// `givenBack`) has been read.
inline bool readAnswerAfter(int fd, unsigned char first, Answer* answer, int timeoutMs,
                            bool givenBack = false) {
    unsigned char bytes[kAnswerFixedLength - 1];
    const bool known = givenBack ? first == static_cast<unsigned char>(kGivenBackNotice)
                                 : first == static_cast<unsigned char>(kAnswerYes) ||
                                       first == static_cast<unsigned char>(kAnswerNo);
    if (!known || !readFully(fd, bytes, sizeof(bytes), timeoutMs))
        return false;
    answer->removed = first == static_cast<unsigned char>(kAnswerYes);
    answer->error = int(getUint32(bytes));
    answer->locked = (bytes[4] & kAnswerLocked) != 0;
    answer->partly = (bytes[4] & kAnswerPartly) != 0;
    answer->lastCopy = (bytes[4] & kAnswerLastCopy) != 0;
    answer->keptCopyNotChecked = (bytes[4] & kAnswerKeptCopyNotChecked) != 0;
    answer->keptCopyChanged = (bytes[4] & kAnswerKeptCopyChanged) != 0;
    answer->freedBytes = getUint64(bytes + 5);
    answer->leftEntries = getUint64(bytes + 13);
    answer->filesLeftUnderOtherNames = getUint64(bytes + 21);
    unsigned char count[4];
    if (!readText(fd, &answer->leftAt, timeoutMs) ||
        !readFully(fd, count, sizeof(count), timeoutMs) || getUint32(count) > kMaxRenewedInAnswer)
        return false;
    std::vector<unsigned char> numbers(std::size_t(getUint32(count)) * kRenewedLength);
    if (!numbers.empty() && !readFully(fd, numbers.data(), numbers.size(), timeoutMs))
        return false;
    answer->renewed.clear();
    for (std::size_t at = 0; at < numbers.size(); at += kRenewedLength) {
        const unsigned char* file = numbers.data() + at;
        answer->renewed.push_back(
            {getUint64(file), getUint64(file + 8), std::int64_t(getUint64(file + 16)),
             std::int64_t(getUint64(file + 24)), std::int64_t(getUint64(file + 32)),
             std::int64_t(getUint64(file + 40))});
    }
    return true;
}

} // namespace PrivilegedRemovalProtocol
