// ASCII letter case, the same whatever the locale: console commands and
// variable names, settings names, map keywords, material and file-extension
// names compare this way. Bytes outside A-Z and a-z are compared as they are,
// as unsigned values.
#pragma once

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
