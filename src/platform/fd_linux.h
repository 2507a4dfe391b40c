#pragma once

// A file descriptor owned by one object of the Linux backend: closed when the object goes.

#include <cerrno>

#include <unistd.h>

namespace platform::detail {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int Get() const { return fd_; }
    // Closes, keeping errno: the failure about to be reported is not close's.
    void Reset()
    {
        if (fd_ >= 0) {
            const int err = errno;
            close(fd_);
            errno = err;
        }
        fd_ = -1;
    }
    // Closes and reports what close said (NFS reports delayed write errors there).
    int Close()
    {
        const int result = close(fd_);
        fd_ = -1;
        return result;
    }
    // Owns `fd` from now on, closing the one held before.
    void Set(int fd)
    {
        Reset();
        fd_ = fd;
    }
    // Gives up the descriptor without closing it.
    int Release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

}  // namespace platform::detail
