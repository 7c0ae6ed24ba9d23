#pragma once

#include <unistd.h>

// Owns one file descriptor and closes it when it goes. Plain C++, so that the privileged tool
// (which links no Qt) uses it too.
class UniqueFd final {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};
