// The allocation counter of AllocationCounter.h: counting replacements of the
// allocation functions in the normal build, AddressSanitizer's allocation
// hook in a sanitized one.
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <new>

#ifdef VELTRA_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>
#endif

// The bounds of the executable's code, from the linker.
extern "C" char __executable_start;
extern "C" char etext;

namespace {

std::atomic<bool> counting{false};
std::atomic<bool> executableOnly{false};
std::atomic<long> calls{0};
std::atomic<size_t> bytes{0};

void count(size_t size, const void *caller)
{
    if (!counting.load(std::memory_order_relaxed))
        return;
    if (executableOnly.load(std::memory_order_relaxed)) {
        const char *code = static_cast<const char *>(caller);
        if (!(code >= &__executable_start && code < &etext))
            return;
    }
    calls.fetch_add(1, std::memory_order_relaxed);
    bytes.fetch_add(size, std::memory_order_relaxed);
}

} // namespace

#ifdef VELTRA_ADDRESS_SANITIZER

namespace {

// Called by the sanitizer's allocator for every allocation, once the block's
// allocation stack is recorded: frame 0 is the allocation function (linked
// into the executable with the sanitizer's runtime), frame 1 its caller.
void onAllocation(const volatile void *pointer, size_t size)
{
    if (!counting.load(std::memory_order_relaxed))
        return;
    void *frames[2] = {nullptr, nullptr};
    if (executableOnly.load(std::memory_order_relaxed)) {
        int thread = 0;
        __asan_get_alloc_stack(const_cast<void *>(pointer), frames, 2, &thread);
    }
    count(size, frames[1]);
}

// The sanitizer takes a pair of hooks or none.
void onFree(const volatile void *) {}

[[maybe_unused]] const int hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks(onAllocation, onFree);

} // namespace

#else

extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t count, size_t size);
extern "C" void *__libc_realloc(void *pointer, size_t size);

extern "C" void *malloc(size_t size)
{
    count(size, __builtin_return_address(0));
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t n, size_t size)
{
    count(n * size, __builtin_return_address(0));
    return __libc_calloc(n, size);
}

extern "C" void *realloc(void *pointer, size_t size)
{
    count(size, __builtin_return_address(0));
    return __libc_realloc(pointer, size);
}

void *operator new(size_t size)
{
    count(size, __builtin_return_address(0));
    if (void *p = __libc_malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void *operator new[](size_t size)
{
    count(size, __builtin_return_address(0));
    if (void *p = __libc_malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

#endif

void startCountingAllocations(AllocationScope scope)
{
    calls = 0;
    bytes = 0;
    executableOnly = scope == ALLOCATIONS_FROM_EXECUTABLE;
    counting = true;
}

AllocationCount stopCountingAllocations()
{
    counting = false;
    AllocationCount result;
    result.calls = calls;
    result.bytes = bytes;
    return result;
}
