// Counts the heap allocations a process makes between two calls, in the
// normal build (malloc, calloc, realloc and operator new replaced by counting
// ones that hand the work to glibc) and under AddressSanitizer (its own
// allocator reports every allocation to a hook; replacing malloc there would
// mix two allocators and abort). Link AllocationCounter.cpp into one test
// executable only once; the counts cover every thread of the process.
#pragma once

#include <cstddef>

// Defined when AddressSanitizer is built in (GCC says so with
// __SANITIZE_ADDRESS__, clang through __has_feature).
#if defined(__SANITIZE_ADDRESS__)
#define VELTRA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTRA_ADDRESS_SANITIZER 1
#endif
#endif

struct AllocationCount {
    long calls = 0;
    size_t bytes = 0; // the sizes asked for, added up (an upper bound of the peak)
};

// Which allocations count: all of them, or only those called directly from
// code linked into the executable (ours and the templates it instantiates),
// leaving out the shared libraries' own (the GL driver allocates while it
// draws).
enum AllocationScope { ALLOCATIONS_ALL, ALLOCATIONS_FROM_EXECUTABLE };

void startCountingAllocations(AllocationScope scope = ALLOCATIONS_ALL);
AllocationCount stopCountingAllocations();
