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
// Request:  'R', the length of the copy that follows as 4 bytes, then the copy: the
//           item's path and its whole recorded identity as the scan saw it, as
//           ScannedCopy::encode() writes it.
// Answer:   'Y' when the path was removed, else 'N'; then the errno value of the refusal or
//           failure (0 with 'Y') as 4 bytes big-endian.
//
// The tool removes the item only when its own run of the re-check (ScannedCopy, the same
// code the application runs) finds at the path exactly the copy described, every entry of a
// folder included, and then removes only the entries that check saw. See
// tools/Tarvique/SafeRemoval.h for what it refuses and why.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace PrivilegedRemovalProtocol {

inline constexpr char kServerNamePrefix[] = "com.velquor.duplicates.cleaner";
inline constexpr char kGreeting[] = "TARVIQUE/3\n";
inline constexpr std::size_t kGreetingLength = sizeof(kGreeting) - 1;
inline constexpr char kRemoveRequest = 'R';
inline constexpr char kAnswerYes = 'Y';
inline constexpr char kAnswerNo = 'N';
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

inline void putRequestHeader(unsigned char* out, std::uint32_t copyLength) {
    out[0] = static_cast<unsigned char>(kRemoveRequest);
    putUint32(out + 1, copyLength);
}

// Reads a header written by putRequestHeader. False for another request or a copy too long.
inline bool getRequestHeader(const unsigned char* in, std::uint32_t* copyLength) {
    if (in[0] != static_cast<unsigned char>(kRemoveRequest))
        return false;
    *copyLength = getUint32(in + 1);
    return *copyLength > 0 && *copyLength <= kMaxCopyLength;
}

} // namespace PrivilegedRemovalProtocol
