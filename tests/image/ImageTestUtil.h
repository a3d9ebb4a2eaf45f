// Helpers of the image tests: pictures made in the test, files in a folder
// of the build tree named after the running test, and a pixel hash.
#pragma once

#include "image/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace imagetest {

using Bytes = std::vector<unsigned char>;

// A folder of its own for every test, so that parallel test processes never
// share a file.
inline std::string testFile(const std::string &name)
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = std::string(info->test_suite_name()) + "." + info->name();
    for (char &c : test)
        if (c == '/')
            c = '_';
    std::filesystem::path folder = std::filesystem::path(VELTRA_BINARY_DIR) / "image_test_files" / test;
    // Emptied when a test first asks, so that nothing from an earlier run counts.
    static std::string current;
    if (current != test) {
        current = test;
        std::filesystem::remove_all(folder);
    }
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

inline Bytes readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

inline bool fileExists(const std::string &path)
{
    return std::filesystem::exists(path);
}

// A w x h picture in format whose bytes follow a pattern that differs in
// every channel, row and column (level 0 only, owned).
inline void makePicture(Image &image, int w, int h, int format, int seed = 0)
{
    Image sizing;
    sizing.width = w;
    sizing.height = h;
    size_t bytes = size_t(sizing.getMipMappedSize(0, 1, format));
    unsigned char *p = static_cast<unsigned char *>(std::malloc(bytes));
    for (size_t i = 0; i < bytes; i++)
        p[i] = (unsigned char)(i * 37 + (i / 3) * 11 + seed * 101 + 5);
    image.setPixels(p, w, h, format, true, false);
}

// The bytes of a level; level 0 also straight after a reader, which leaves
// mipCount at 0 for Image::loadImage to settle.
inline Bytes levelBytes(const Image &image, int level = 0)
{
    const unsigned char *p = level == 0 ? image.pixels : image.getPixels(level);
    if (!p)
        return Bytes();
    return Bytes(p, p + image.getMipMappedSize(level, 1));
}

inline uint64_t hashBytes(const unsigned char *p, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; i++)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

inline void putU16(Bytes &b, size_t at, unsigned v)
{
    b[at] = (unsigned char)v;
    b[at + 1] = (unsigned char)(v >> 8);
}

inline void putU32(Bytes &b, size_t at, uint32_t v)
{
    putU16(b, at, v & 0xFFFF);
    putU16(b, at + 2, v >> 16);
}

inline uint32_t getU32(const Bytes &b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

inline unsigned getU16(const Bytes &b, size_t at)
{
    return unsigned(b[at] | b[at + 1] << 8);
}

// An 18-byte TGA header.
inline Bytes tgaHeader(int idLength, int mapType, int type, int mapFirst, int mapLength, int mapBits, int w, int h,
                       int depth, int descriptor)
{
    Bytes b(18, 0);
    b[0] = (unsigned char)idLength;
    b[1] = (unsigned char)mapType;
    b[2] = (unsigned char)type;
    putU16(b, 3, unsigned(mapFirst));
    putU16(b, 5, unsigned(mapLength));
    b[7] = (unsigned char)mapBits;
    putU16(b, 12, unsigned(w));
    putU16(b, 14, unsigned(h));
    b[16] = (unsigned char)depth;
    b[17] = (unsigned char)descriptor;
    return b;
}

} // namespace imagetest
