// Template definitions for core/Array.h. Elements are moved with realloc and
// memcpy, so only trivially copyable records and pointers may be stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// Prints what could not be allocated and stops the program (core/Array.cpp).
[[noreturn]] void arrayGrowthFailed(uint64_t elements, size_t elementSize);

template <typename E>
Array<E>::Array() : capacity(0), count(0), data(nullptr)
{
    static_assert(
        std::is_trivially_copyable<E>::value,
        "Array moves its elements with realloc and memcpy: store plain records or pointers");
}

template <typename E>
Array<E>::~Array()
{
    free(data);
}

template <typename E>
unsigned Array<E>::add(const E &element)
{
    const E *source = &element;
    if (count >= capacity) {
        uint64_t newCapacity = capacity == 0 ? 32 : 2 * static_cast<uint64_t>(capacity);
        if (newCapacity > UINT32_MAX || newCapacity > SIZE_MAX / sizeof(E))
            arrayGrowthFailed(newCapacity, sizeof(E));
        // arr.add(arr[i]) passes an element of the storage that is about to move.
        uintptr_t at = reinterpret_cast<uintptr_t>(&element);
        uintptr_t begin = reinterpret_cast<uintptr_t>(data);
        bool ownElement =
            data && at >= begin && at < begin + static_cast<uintptr_t>(capacity) * sizeof(E);
        E *grown = static_cast<E *>(realloc(data, static_cast<size_t>(newCapacity) * sizeof(E)));
        if (!grown)
            arrayGrowthFailed(newCapacity, sizeof(E)); // data is still the intact old storage
        data = grown;
        capacity = static_cast<uint32_t>(newCapacity);
        if (ownElement)
            source =
                reinterpret_cast<const E *>(reinterpret_cast<const char *>(data) + (at - begin));
    }
    memcpy(static_cast<void *>(data + count), source, sizeof(E));
    return count++;
}

template <typename E>
void Array<E>::removeAt(unsigned index)
{
    if (index >= count)
        return;
    --count;
    memmove(static_cast<void *>(data + index), data + index + 1, (count - index) * sizeof(E));
}
