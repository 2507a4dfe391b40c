#pragma once

// A file descriptor owned by one object of the Linux backend: closed when the object goes.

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
    void Reset()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }
    // Closes and reports what close said (NFS reports delayed write errors there).
    int Close()
    {
        const int result = close(fd_);
        fd_ = -1;
        return result;
    }
    void Set(int fd) { fd_ = fd; }

private:
    int fd_ = -1;
};

}  // namespace platform::detail
