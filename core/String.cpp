// String: buffer management by the doubling rule, the formatter with its own
// conversions, replacement, trimming and concatenation. Strings are limited to
// 4 GB; running out of memory or past that limit stops the program with a
// message, since no operation here can report a failure.
#include "core/String.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

[[noreturn]] void outOfMemory(uint64_t bytes)
{
    fprintf(stderr, "String: could not allocate %llu bytes (out of memory); stopping.\n",
            static_cast<unsigned long long>(bytes));
    abort();
}

char *allocate(uint64_t bytes)
{
    char *buffer = static_cast<char *>(malloc(bytes));
    if (!buffer)
        outOfMemory(bytes);
    return buffer;
}

// The growth rule, for needed >= capacity: double at least once until the
// buffer holds needed bytes. A string's buffer is therefore never filled to
// its last byte by an assignment or an append.
unsigned grownCapacity(unsigned capacity, uint64_t needed)
{
    uint64_t grown = capacity;
    do
        grown *= 2;
    while (grown < needed);
    if (grown > UINT32_MAX) {
        fprintf(stderr,
                "String: a text of %llu bytes exceeds the 4 GB a String can hold; "
                "stopping.\n",
                static_cast<unsigned long long>(needed));
        abort();
    }
    return static_cast<unsigned>(grown);
}

// Callers may pass a text that lives in the string's own buffer (s.append(s));
// such a text must be located again after the buffer moves.
bool isInside(const char *text, const char *buffer, unsigned capacity)
{
    uintptr_t at = reinterpret_cast<uintptr_t>(text);
    uintptr_t begin = reinterpret_cast<uintptr_t>(buffer);
    return at >= begin && at < begin + capacity;
}

// First occurrence of pattern (p > 0 characters) in [from, end), or null.
const char *find(const char *from, const char *end, const char *pattern, size_t p)
{
    while (static_cast<size_t>(end - from) >= p) {
        const char *candidate = static_cast<const char *>(
            memchr(from, pattern[0], static_cast<size_t>(end - from) - p + 1));
        if (!candidate)
            return nullptr;
        if (memcmp(candidate, pattern, p) == 0)
            return candidate;
        from = candidate + 1;
    }
    return nullptr;
}

// Numbers go through a 256-character buffer; only "%f" of a very large value
// (up to 317 characters for DBL_MAX) needs more and is formatted in full.
template <typename T>
void appendNumber(String &string, const char *conversion, T value)
{
    char buffer[256];
    int needed = snprintf(buffer, sizeof buffer, conversion, value);
    if (needed < 0)
        return;
    if (static_cast<size_t>(needed) < sizeof buffer) {
        string.append(buffer, static_cast<unsigned>(needed));
        return;
    }
    char *large = allocate(static_cast<uint64_t>(needed) + 1);
    snprintf(large, static_cast<size_t>(needed) + 1, conversion, value);
    string.append(large, static_cast<unsigned>(needed));
    free(large);
}

} // namespace

String::String() : data(allocate(32)), length(0), capacity(32)
{
    data[0] = '\0';
}

// A capacity of 0 would leave no room for the terminator; it is taken as 1.
String::String(unsigned initialCapacity)
    : data(nullptr), length(0), capacity(initialCapacity ? initialCapacity : 1)
{
    data = allocate(capacity);
    data[0] = '\0';
}

String::String(const String &other)
    : data(allocate(other.capacity)), length(other.length), capacity(other.capacity)
{
    memcpy(data, other.data, static_cast<size_t>(length) + 1);
}

// The moved-from string is left empty with a default buffer, so it stays usable.
String::String(String &&other) noexcept
    : data(other.data), length(other.length), capacity(other.capacity)
{
    other.data = allocate(32);
    other.data[0] = '\0';
    other.length = 0;
    other.capacity = 32;
}

String &String::operator=(const String &other)
{
    if (this != &other)
        assign(other);
    return *this;
}

String &String::operator=(String &&other) noexcept
{
    char *otherData = other.data;
    unsigned otherLength = other.length, otherCapacity = other.capacity;
    other.data = data;
    other.length = length;
    other.capacity = capacity;
    data = otherData;
    length = otherLength;
    capacity = otherCapacity;
    return *this;
}

String::~String()
{
    free(data);
}

const char *String::assign(const char *text, unsigned count)
{
    uint64_t needed = static_cast<uint64_t>(count) + 1;
    if (needed >= capacity) {
        // The old contents are not kept: a fresh buffer replaces them. The text
        // is copied before the old buffer is released, in case it lives there.
        unsigned newCapacity = grownCapacity(capacity, needed);
        char *fresh = allocate(newCapacity);
        memcpy(fresh, text, count);
        free(data);
        data = fresh;
        capacity = newCapacity;
    } else {
        memmove(data, text, count);
    }
    data[count] = '\0';
    length = count;
    return data;
}

const char *String::assign(const char *text)
{
    return assign(text, static_cast<unsigned>(strlen(text)));
}

const char *String::assign(const String &text)
{
    return assign(text.data, text.length);
}

const char *String::append(const char *text, unsigned count)
{
    uint64_t newLength = static_cast<uint64_t>(length) + count;
    if (newLength + 1 >= capacity) {
        unsigned newCapacity = grownCapacity(capacity, newLength + 1);
        bool ownText = isInside(text, data, capacity);
        size_t offset = ownText ? static_cast<size_t>(text - data) : 0;
        char *grown = static_cast<char *>(realloc(data, newCapacity));
        if (!grown)
            outOfMemory(newCapacity);
        data = grown;
        capacity = newCapacity;
        if (ownText)
            text = data + offset;
    }
    memmove(data + length, text, count);
    length = static_cast<unsigned>(newLength);
    data[length] = '\0';
    return data;
}

const char *String::append(const char *text)
{
    return append(text, static_cast<unsigned>(strlen(text)));
}

const char *String::append(const String &text)
{
    return append(text.data, text.length);
}

void String::appendFormat(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const char *at = format;
    for (;;) {
        const char *percent = strchr(at, '%');
        if (!percent) {
            append(at);
            break;
        }
        append(at, static_cast<unsigned>(percent - at));
        char conversion = percent[1];
        if (conversion == '\0') // a lone percent sign ends the format
            break;
        at = percent + 2;
        switch (conversion) {
        case '%': append("%", 1); break;
        case 'd': appendNumber(*this, "%d", va_arg(args, int)); break;
        case 'x': appendNumber(*this, "%x", static_cast<unsigned>(va_arg(args, int))); break;
        case 'X': appendNumber(*this, "%X", static_cast<unsigned>(va_arg(args, int))); break;
        case 'f': appendNumber(*this, "%f", va_arg(args, double)); break;
        case 's': {
            const char *text = va_arg(args, const char *);
            append(text ? text : "(null)");
            break;
        }
        default: // a width or an unknown conversion: both characters are dropped
            break;
        }
    }
    va_end(args);
}

unsigned String::replace(const char *pattern, const char *replacement)
{
    size_t p = strlen(pattern), r = strlen(replacement);
    if (p == 0 || p > length)
        return 0;

    // The pattern and the replacement may be parts of this very string; the
    // rewrite below would change them under our feet.
    std::unique_ptr<char[]> patternCopy, replacementCopy;
    if (isInside(pattern, data, capacity)) {
        patternCopy.reset(new char[p + 1]);
        pattern = static_cast<const char *>(memcpy(patternCopy.get(), pattern, p + 1));
    }
    if (isInside(replacement, data, capacity)) {
        replacementCopy.reset(new char[r + 1]);
        replacement = static_cast<const char *>(memcpy(replacementCopy.get(), replacement, r + 1));
    }

    const char *end = data + length;
    unsigned count = 0;
    for (const char *at = find(data, end, pattern, p); at; at = find(at + p, end, pattern, p))
        ++count;
    if (count == 0)
        return 0;

    uint64_t newLength = static_cast<uint64_t>(length) - static_cast<uint64_t>(p) * count +
                         static_cast<uint64_t>(r) * count;
    // A longer result is built in a new buffer; otherwise in place, where the
    // write position never passes the read position, so the text still to be
    // searched is untouched.
    const unsigned newCapacity =
        r > p && newLength + 1 >= capacity ? grownCapacity(capacity, newLength + 1) : capacity;
    char *target = r > p ? allocate(newCapacity) : data;
    char *out = target;
    const char *from = data;
    for (const char *at = find(from, end, pattern, p); at; at = find(from, end, pattern, p)) {
        memmove(out, from, static_cast<size_t>(at - from));
        out += at - from;
        memcpy(out, replacement, r);
        out += r;
        from = at + p;
    }
    memmove(out, from, static_cast<size_t>(end - from));
    if (target != data) {
        free(data);
        data = target;
        capacity = newCapacity;
    }
    length = static_cast<unsigned>(newLength);
    data[length] = '\0';
    return count;
}

void String::trimRight(const char *characters)
{
    unsigned i = length;
    while (i > 0 && data[i - 1] != '\0' && strchr(characters, data[i - 1]))
        --i;
    length = i;
    data[length] = '\0';
}

String operator+(const String &a, const String &b)
{
    String result(a.length + b.length + 1);
    result.assign(a);
    result.append(b);
    return result;
}

String operator+(const String &a, const char *b)
{
    unsigned bLength = static_cast<unsigned>(strlen(b));
    String result(a.length + bLength + 1);
    result.assign(a);
    result.append(b, bLength);
    return result;
}

String operator+(const char *a, const String &b)
{
    unsigned aLength = static_cast<unsigned>(strlen(a));
    String result(aLength + b.length + 1);
    result.assign(a, aLength);
    result.append(b);
    return result;
}
