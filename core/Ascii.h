// ASCII letter case, the same whatever the locale: console commands and
// variable names, settings names, map keywords, material and file-extension
// names compare this way. Bytes outside A-Z and a-z are compared as they are,
// as unsigned values.
#pragma once

#include <string>

inline char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// < 0, 0 or > 0, letters compared as lower case (so '_' sorts after them).
inline int compareIgnoringCase(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        const unsigned char ca = static_cast<unsigned char>(asciiLower(*a));
        const unsigned char cb = static_cast<unsigned char>(asciiLower(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == '\0')
            return 0;
    }
}

inline bool equalsIgnoringCase(const char *a, const char *b)
{
    return compareIgnoringCase(a, b) == 0;
}

// The same for texts that may hold NUL bytes: every byte counts.
inline bool equalsIgnoringCase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// text with its ASCII letters in lower case: a key under which names that
// equalsIgnoringCase finds equal are one.
inline std::string foldedAscii(std::string text)
{
    for (char &c : text)
        c = asciiLower(c);
    return text;
}

// Whether text ends with suffix, letters compared as lower case.
inline bool endsWithIgnoringCase(const char *text, const char *suffix)
{
    const char *t = text, *s = suffix;
    while (*t)
        ++t;
    while (*s)
        ++s;
    if (t - text < s - suffix)
        return false;
    return equalsIgnoringCase(t - (s - suffix), suffix);
}
