// Whole files for the tests, read and written in one call. A file that is
// not there reads as "(missing)", so a test can say that nothing was written.
#pragma once

#include <cstdio>
#include <string>

inline std::string readFile(const std::string &path)
{
    std::string bytes;
    FILE *file = fopen(path.c_str(), "rb");
    if (!file)
        return "(missing)";
    int c;
    while ((c = fgetc(file)) != EOF)
        bytes += static_cast<char>(c);
    fclose(file);
    return bytes;
}

// False when the file could not be written whole.
inline bool writeFile(const std::string &path, const std::string &bytes)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}
