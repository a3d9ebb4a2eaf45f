// Clocks: the monotonic reference clock and the processor's time-stamp
// counter, which the frame timing divides by its measured rate.
// Implemented: CLOCK_MONOTONIC in nanoseconds; __rdtsc() on x86.
// Not implemented: a time-stamp counter elsewhere (the monotonic clock stands in).
#pragma once

#include <cstdint>

namespace platform {

const int64_t monotonicFrequency = 1000000000; // ticks of monotonicTicks per second

int64_t monotonicTicks();
int64_t timeStampCounter();

} // namespace platform
