// Tokenizer: splits a text in memory (a string or a whole file) into numbers,
// words of a caller-chosen character class and single punctuation characters.
// Used by the console's command lines and the map reader.
#pragma once

#include <string>

typedef bool (*CharClass)(char c);

bool isSpace(char c);           // space, tab, line feed, carriage return
bool isDigit(char c);           // 0-9
bool isIdentifierChar(char c);  // letters and underscore
bool isTextureNameChar(char c); // letters, underscore, decimal point, minus sign

class Tokenizer {
public:
    // Every caller's destination holds this many bytes; longer tokens (and
    // rest() texts) are cut to size - 1 characters plus the terminator.
    static const unsigned bufferSize = 256;

    Tokenizer();
    Tokenizer(const Tokenizer &) = delete;
    Tokenizer &operator=(const Tokenizer &) = delete;
    ~Tokenizer();

    void setString(const char *newText);
    // Reads the whole of a regular file; false (with why in reason, when not
    // null) for anything else or a failed read, leaving no text.
    bool loadFile(const char *path, std::string *reason = nullptr);
    void rewind();

    // Reads the next token into destination (which may be null); false when
    // only white space is left.
    bool next(char *destination, CharClass wordClass);

    // The most recent token and everything after it.
    bool rest(char *destination);

protected:
    char *text;
    unsigned length;
    unsigned tokenStart;
    unsigned cursor;
};
