// Tokenizer: numbers, words of the caller's class and single characters, read
// from a NUL-terminated copy of a string or of a whole file. Tokens longer
// than a caller's buffer (Tokenizer::bufferSize) are cut to fit it.
#include "core/Tokenizer.h"

#include "core/File.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Splits a text held in memory into tokens on demand. setString and loadFile replace the owned,
// NUL-terminated buffer and reset both positions. Each next() call then skips white space from
// cursor, marks the token in tokenStart and leaves cursor just behind it. rest() reads from
// tokenStart, so it depends on the latest next() call.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isTextureNameChar(char c)
{
    return isIdentifierChar(c) || c == '.' || c == '-';
}

namespace {

// Copies count characters and a terminator, cut to fit a caller's buffer.
void copyCut(char *destination, const char *source, unsigned count)
{
    // A 300-character token is cut to 255 characters, which puts the terminator at index 255, the
    // last byte of the buffer.
    if (count > Tokenizer::bufferSize - 1)
        count = Tokenizer::bufferSize - 1;
    memcpy(destination, source, count);
    destination[count] = '\0';
}

} // namespace

Tokenizer::Tokenizer() : text(nullptr), length(0), tokenStart(0), cursor(0) {}

Tokenizer::~Tokenizer()
{
    free(text);
}

void Tokenizer::setString(const char *newText)
{
    size_t size = strlen(newText);
    char *copy = static_cast<char *>(malloc(size + 1));
    if (!copy) {
        fprintf(stderr, "Tokenizer: could not allocate %zu bytes (out of memory); stopping.\n",
                size + 1);
        abort();
    }
    memcpy(copy, newText, size + 1);
    // The old text is released only after the copy, so newText may point into it.
    free(text);
    text = copy;
    length = static_cast<unsigned>(size);
    tokenStart = 0;
    cursor = 0;
}

bool Tokenizer::loadFile(const char *path, std::string *reason)
{
    // The old text goes first, so a failed load leaves the tokenizer empty: length 0 makes next()
    // and rest() return false without touching the null text.
    free(text);
    text = nullptr;
    length = 0;
    tokenStart = 0;
    cursor = 0;

    std::string why;
    char *buffer = nullptr;
    long size = -1;
    if (FILE *file = openInputFile(path, why)) {
        if (fseek(file, 0, SEEK_END) == 0)
            size = ftell(file);
        if (size < 0 || fseek(file, 0, SEEK_SET) != 0) {
            why = strerror(errno);
        } else if (static_cast<unsigned long>(size) >= UINT_MAX) {
            why = "larger than the 4 GB a text may hold";
        } else if (!(buffer = static_cast<char *>(malloc(static_cast<size_t>(size) + 1)))) {
            why = "not enough memory to hold it";
        } else if (fread(buffer, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
            why = ferror(file) ? strerror(errno) : "the file shrank while it was read";
            free(buffer);
            buffer = nullptr;
        }
        fclose(file);
    }
    // A null buffer marks every failure above; an empty file still gets one byte for its
    // terminator and succeeds.
    if (!buffer) {
        if (reason)
            *reason = why;
        return false;
    }
    buffer[size] = '\0';
    text = buffer;
    length = static_cast<unsigned>(size);
    return true;
}

void Tokenizer::rewind()
{
    // tokenStart stays, so rest() still returns the last token's text until next() runs again.
    cursor = 0;
}

bool Tokenizer::next(char *destination, CharClass wordClass)
{
    unsigned start = cursor;
    while (start < length && isSpace(text[start]))
        ++start;
    tokenStart = start;
    // One character is taken up front; if neither branch below extends it, it is a token by
    // itself, such as a quote.
    cursor = start + 1;
    if (start >= length)
        return false;

    // The bounds test keeps a word class that accepts NUL inside the text.
    char c = text[start];
    // Digits are tested first, so "12.5ab" gives "12.5" and then "ab", while "ab12" stays one
    // word. With isTextureNameChar "-5" is one word; with isIdentifierChar it is "-" and "5".
    if (isDigit(c)) {
        while (cursor < length && (isDigit(text[cursor]) || text[cursor] == '.'))
            ++cursor;
    } else if (wordClass(c)) {
        while (cursor < length && (wordClass(text[cursor]) || isDigit(text[cursor])))
            ++cursor;
    }
    if (destination)
        copyCut(destination, text + tokenStart, cursor - tokenStart);
    return true;
}

bool Tokenizer::rest(char *destination)
{
    if (tokenStart >= length)
        return false;
    copyCut(destination, text + tokenStart, length - tokenStart);
    return true;
}
