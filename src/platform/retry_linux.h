#pragma once

// A system call made again for as long as a signal interrupts it.

#include <cerrno>

namespace platform::detail {

// Makes `call` (a system call that returns -1 and sets errno on failure) again for as long as a
// signal interrupts it (EINTR); returns its last result, with errno as that call left it.
template <typename Call>
auto RetryOnInterrupt(const Call& call)
{
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR)
            return result;
    }
}

}  // namespace platform::detail
