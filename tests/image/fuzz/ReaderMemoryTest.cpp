// The memory a load may take: no reader allocates more than a bounded
// multiple of its file's size plus a constant, so a tiny hostile file cannot
// take a gigabyte. Checked on small files whose headers declare the largest
// picture the readers accept (16384 x 16384), of every reader and layout, and
// on the seeds and the real files, which must stay within the same bound.
#include "image/Image.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Far above what real data reach (zlib's best ratio is about 1,000 to 1, and
// a picture of palette indices expands each byte to four), far below a
// gigabyte for a file of a few hundred bytes.
const size_t BYTES_PER_FILE_BYTE = 8192;
const size_t FIXED_BYTES = size_t(16) << 20; // libraries' own tables and buffers

size_t allowedBytes(size_t fileSize)
{
    return BYTES_PER_FILE_BYTE * fileSize + FIXED_BYTES;
}

using Bytes = std::vector<unsigned char>;

const uint32_t SIDE = IMAGE_MAX_SIZE; // the largest side a reader accepts

void putLittle(Bytes &b, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = (unsigned char)(value >> (8 * i));
}

void putBig(Bytes &b, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = (unsigned char)(value >> (8 * (bytes - 1 - i)));
}

std::string scratchFolder()
{
    static const std::string folder = [] {
        std::string path = std::string(VELTRA_BINARY_DIR) + "/reader-memory-" + std::to_string(getpid());
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

Bytes readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const Bytes &bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// A small picture saved by our own writer in the format of extension.
Bytes savedPicture(const char *extension)
{
    // Image frees a buffer it owns with std::free.
    auto *pixels = static_cast<unsigned char *>(std::malloc(16 * 16 * 3));
    for (int i = 0; i < 16 * 16 * 3; ++i)
        pixels[i] = (unsigned char)(i * 7);
    Image image;
    image.setPixels(pixels, 16, 16, FORMAT_RGB8, true, false);
    image.mipCount = 1;
    const std::string path = scratchFolder() + "/small" + extension;
    EXPECT_TRUE(image.saveImage(path.c_str(), true)) << Image::getLastError();
    return readFile(path);
}

// A progressive JPEG of 8 x 8 grey pixels: libjpeg keeps every coefficient
// of such a file from the start of decompression.
Bytes progressiveJpeg()
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = 8;
    cinfo.image_height = 8;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    unsigned char row[8] = {0, 32, 64, 96, 128, 160, 192, 224};
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes bytes(buffer, buffer + size);
    free(buffer);
    return bytes;
}

// Every frame header of a JPEG declares SIDE x SIDE.
Bytes withJpegSize(Bytes b)
{
    for (size_t i = 0; i + 9 <= b.size(); ++i)
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
            putBig(b, i + 5, SIDE, 2);
            putBig(b, i + 7, SIDE, 2);
        }
    return b;
}

Bytes withPngSize(Bytes b)
{
    putBig(b, 16, SIDE, 4);
    putBig(b, 20, SIDE, 4);
    putBig(b, 29, uint32_t(crc32(0, b.data() + 12, 17)), 4); // IHDR's type and data
    return b;
}

struct HostileCase {
    const char *name;
    const char *extension;
    std::function<Bytes()> make;
};

const HostileCase hostileCases[] = {
    {"raw TGA", ".tga",
     [] {
         Bytes b = savedPicture(".tga");
         putLittle(b, 12, SIDE, 2);
         putLittle(b, 14, SIDE, 2);
         return b;
     }},
    {"run-length TGA", ".tga",
     [] {
         Bytes b(18 + 4 * 4, 0);
         b[2] = 10; // run-length true colour
         putLittle(b, 12, SIDE, 2);
         putLittle(b, 14, SIDE, 2);
         b[16] = 32;
         for (size_t at = 18; at < b.size(); at += 4)
             b[at] = 0xFF; // runs of 128 pixels
         return b;
     }},
    {"24-bit BMP", ".bmp",
     [] {
         Bytes b = savedPicture(".bmp");
         putLittle(b, 18, SIDE, 4);
         putLittle(b, 22, SIDE, 4);
         return b;
     }},
    {"PCX", ".pcx",
     [] {
         Bytes b = savedPicture(".pcx");
         putLittle(b, 8, SIDE - 1, 2);
         putLittle(b, 10, SIDE - 1, 2);
         putLittle(b, 66, SIDE, 2); // bytes per line
         return b;
     }},
    {"DDS", ".dds",
     [] {
         Bytes b = savedPicture(".dds");
         putLittle(b, 12, SIDE, 4);
         putLittle(b, 16, SIDE, 4);
         return b;
     }},
    {"DXT1 DDS", ".dds",
     [] {
         Bytes b = savedPicture(".dds");
         putLittle(b, 12, SIDE, 4);
         putLittle(b, 16, SIDE, 4);
         b[80] |= 0x04; // the FourCC flag
         b[84] = 'D', b[85] = 'X', b[86] = 'T', b[87] = '1';
         return b;
     }},
    {"PNG", ".png", [] { return withPngSize(savedPicture(".png")); }},
    {"baseline JPEG", ".jpg", [] { return withJpegSize(savedPicture(".jpg")); }},
    {"progressive JPEG", ".jpg", [] { return withJpegSize(progressiveJpeg()); }},
};

// Bytes the heap gave while loading path as the renderer loads textures.
size_t bytesToLoad(const std::string &path)
{
    Image image;
    startCountingAllocations();
    image.loadImage(path.c_str(), true, MIPMAPS_RESERVE);
    return stopCountingAllocations().bytes;
}

TEST(ReaderMemory, SmallFilesDeclaringTheLargestPictureTakeLittle)
{
    for (const HostileCase &c : hostileCases) {
        const Bytes bytes = c.make();
        const std::string path = scratchFolder() + "/hostile" + c.extension;
        writeFile(path, bytes);
        const size_t taken = bytesToLoad(path);
        EXPECT_LE(taken, allowedBytes(bytes.size())) << c.name << ": " << bytes.size() << " bytes declaring " << SIDE
                                                     << " x " << SIDE << " took " << taken << " bytes of heap";
    }
    std::filesystem::remove_all(scratchFolder());
}

TEST(ReaderMemory, SeedsAndRealFilesStayWithinTheBound)
{
    std::vector<std::filesystem::path> folders = {std::string(VELTRA_SOURCE_DIR) + "/tests/image/fuzz/seeds"};
    if (*VELTRA_CORPUS_DIR)
        for (const char *reader : {"bmp", "dds", "jpeg", "pcx", "png", "tga"})
            folders.push_back(std::filesystem::path(VELTRA_CORPUS_DIR) / reader);
    size_t files = 0;
    double worst = 0;
    for (const auto &folder : folders) {
        if (!std::filesystem::exists(folder))
            continue;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().extension() == ".md")
                continue;
            const size_t size = entry.file_size();
            const size_t taken = bytesToLoad(entry.path().string());
            EXPECT_LE(taken, allowedBytes(size)) << entry.path() << ": " << size << " bytes took " << taken;
            worst = std::max(worst, double(taken) / double(size ? size : 1));
            ++files;
        }
    }
    EXPECT_GT(files, 0u);
    std::cout << files << " files; the most heap per file byte: " << worst << "\n";
}

} // namespace
