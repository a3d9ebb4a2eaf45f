// String: the framework's growable NUL-terminated byte string with a small
// formatter of its own (%d %x %X %f %s %%, no flags or widths). Console output,
// messages, error texts and overlay texts are carried in it.
#pragma once

class String {
public:
    String();
    explicit String(unsigned initialCapacity);
    String(const String &other);
    String(String &&other) noexcept;
    String &operator=(const String &other);
    String &operator=(String &&other) noexcept;
    ~String();

    // Replace the text; the buffer is reallocated only when it is too small.
    const char *assign(const char *text, unsigned count);
    const char *assign(const char *text);
    const char *assign(const String &text);

    const char *append(const char *text, unsigned count);
    const char *append(const char *text);
    const char *append(const String &text);

    // Appends formatted text. Only the conversions above are known; a percent
    // sign followed by anything else is dropped together with that character.
    void appendFormat(const char *format, ...);

    // Replaces every non-overlapping occurrence, left to right; returns how many.
    unsigned replace(const char *pattern, const char *replacement);

    // Removes trailing characters that occur in the set.
    void trimRight(const char *characters);

    char *data;        // always NUL-terminated
    unsigned length;   // characters before the terminator
    unsigned capacity; // bytes in data, never 0
};

String operator+(const String &a, const String &b);
String operator+(const String &a, const char *b);
String operator+(const char *a, const String &b);
