// Tokenizer: numbers, words of the caller's class and single characters, read
// from a NUL-terminated copy of a string or of a whole file. Tokens longer
// than a caller's buffer (Tokenizer::bufferSize) are cut to fit it.
#include "core/Tokenizer.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
        fprintf(stderr, "Tokenizer: could not allocate %zu bytes (out of memory); stopping.\n", size + 1);
        abort();
    }
    memcpy(copy, newText, size + 1);
    free(text);
    text = copy;
    length = static_cast<unsigned>(size);
    tokenStart = 0;
    cursor = 0;
}

bool Tokenizer::loadFile(const char *path)
{
    free(text);
    text = nullptr;
    length = 0;
    tokenStart = 0;
    cursor = 0;

    FILE *file = fopen(path, "rb");
    if (!file)
        return false;
    char *buffer = nullptr;
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        size = ftell(file); // -1 on failure, e.g. for a pipe
    if (size >= 0 && static_cast<unsigned long>(size) < UINT_MAX && fseek(file, 0, SEEK_SET) == 0) {
        buffer = static_cast<char *>(malloc(static_cast<size_t>(size) + 1));
        if (buffer) {
            bool complete = fread(buffer, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
            // Reading on past the end reveals errors a full count cannot, such
            // as a directory, which opens as a file of size 0 on some systems.
            fgetc(file);
            if (!complete || ferror(file)) {
                free(buffer);
                buffer = nullptr;
            }
        }
    }
    fclose(file);
    if (!buffer)
        return false;
    buffer[size] = '\0';
    text = buffer;
    length = static_cast<unsigned>(size);
    return true;
}

void Tokenizer::rewind()
{
    cursor = 0;
}

bool Tokenizer::next(char *destination, CharClass wordClass)
{
    unsigned start = cursor;
    while (start < length && isSpace(text[start]))
        ++start;
    tokenStart = start;
    cursor = start + 1;
    if (start >= length)
        return false;

    // The bounds test keeps a word class that accepts NUL inside the text.
    char c = text[start];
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
