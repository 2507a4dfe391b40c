#pragma once

#include <optional>

#include <sys/resource.h>

// The process's peak resident size in KiB, for tests that bound what a hostile answer can make the
// program hold. Under AddressSanitizer the shadow memory and the quarantine of freed blocks
// outweigh any such bound, so there is nothing meaningful to measure and the answer is empty.
inline std::optional<long> PeakResidentKiB()
{
#if defined(__SANITIZE_ADDRESS__)
    return std::nullopt;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return std::nullopt;
#endif
#endif
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return std::nullopt;
    return usage.ru_maxrss;
}
