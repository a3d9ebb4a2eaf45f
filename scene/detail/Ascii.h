// ASCII helpers of the scene's readers: keyword and name comparison that
// ignores letter case the same way whatever the locale.
#pragma once

inline char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

inline bool equalsIgnoringCase(const char *a, const char *b) {
    for (;; a++, b++) {
        char ca = asciiLower(*a);
        if (ca != asciiLower(*b))
            return false;
        if (ca == 0)
            return true;
    }
}
