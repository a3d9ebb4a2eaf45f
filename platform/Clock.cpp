// Clocks of the frame timing.
// Implemented: CLOCK_MONOTONIC in nanoseconds; the time-stamp counter through
// __rdtsc() on x86. Not implemented: a time-stamp counter on other processors
// (the monotonic clock stands in, so its rate measures as monotonicFrequency).
#include "platform/Clock.h"

#include <time.h>

#if defined(__i386__) || defined(__x86_64__)
#include <x86intrin.h>
#define VELTRA_HAS_RDTSC 1
#endif

namespace platform {

int64_t monotonicTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * monotonicFrequency + now.tv_nsec;
}

int64_t timeStampCounter()
{
#ifdef VELTRA_HAS_RDTSC
    return int64_t(__rdtsc());
#else
    return monotonicTicks();
#endif
}

} // namespace platform
