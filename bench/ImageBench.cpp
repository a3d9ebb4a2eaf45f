// image_bench: the image library's readers at 1024 x 1024, mipmap and
// normal-map generation, DXT decompression and bilinear resizing, each next
// to a peer on the same data: stb_image for TGA, BMP, PNG and JPEG (stb reads
// neither PCX nor DDS: those are set beside stb reading the same picture as
// a TGA), libpng and libjpeg called directly, libsquish for DXT blocks.
// Debian's libsquish spreads DecompressImage over OpenMP threads; run with
// OMP_NUM_THREADS=1 to compare one core with one core.
#include "image/Image.h"

#include "image/detail/ImageInternal.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <squish.h>
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The code below relies on 1024 being a multiple of 4 and of 256: the DXT loops assume whole 4 x 4
// blocks, and the DDS header made by hand stores only the second byte of the size, which is the
// whole size only while the low byte is zero.
const int side = 1024;

// create_directories accepts a folder that already exists, so each call may repeat it. Nothing
// here deletes the files after the run.
std::string benchFile(const char *name)
{
    std::filesystem::path folder = std::filesystem::path(VELTRA_BINARY_DIR) / "image_bench_files";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

// A photograph-like test picture: smooth gradients, edges and some noise, so
// that RLE, deflate and JPEG see realistic data.
void makePicture(Image &image, int format)
{
    const int n = getBytesPerPixel(format);
    unsigned char *p = static_cast<unsigned char *>(std::malloc(size_t(side) * side * size_t(n)));
    unsigned seed = 12345;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            for (int k = 0; k < n; k++) {
                // The seed is fixed and unsigned arithmetic wraps modulo 2^32, so every run and
                // every machine gets the same picture for a given format.
                seed = seed * 1103515245u + 12345u;
                // Each channel gets its own slopes, plus 40 on every other 64-pixel square. For x
                // = 100, y = 8, k = 0 this is 25 + 3 + 40 = 68. Larger sums pass 255 and the cast
                // below keeps the low 8 bits, which adds more sharp edges to the picture.
                int v = ((x * (k + 1)) >> 2) + ((y * (3 - k % 3)) >> 3) +
                        (((x / 64 + y / 64) & 1) ? 40 : 0);
                // Adds noise from 0 to 7: the top three bits are taken because the low bits of
                // such a generator repeat after short periods.
                v += int(seed >> 29);
                p[(size_t(y) * side + x) * n + k] = (unsigned char)v;
            }
    // The malloc'ed buffer is not freed here. Callers with malloc'ed pixels pass true, then false,
    // as the last two arguments, while decompressOurs, whose blocks belong to a vector, passes
    // false for both.
    image.setPixels(p, side, side, format, true, false);
}

// DXT blocks from a fixed random stream (the decoders' work is the same).
std::vector<unsigned char> makeBlocks(int format)
{
    // One block covers 4 x 4 pixels, so this is 256 * 256 = 65536 blocks: 512 KiB at DXT1's 8
    // bytes a block, 1 MiB at the 16 bytes of DXT3 and DXT5.
    const size_t blocks = size_t(side / 4) * (side / 4);
    std::vector<unsigned char> data(blocks * size_t(getBytesPerBlock(format)));
    unsigned seed = 777;
    for (unsigned char &b : data) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is the best mixed part of the seed; the low byte would cycle after 256
        // steps.
        b = (unsigned char)(seed >> 24);
    }
    return data;
}

// The constructor writes every input file and the members keep the paths. A picture that cannot be
// saved is only reported on stderr, and the remaining files are still written.
struct Files {
    std::string tga, bmp, pcx, dds, png, jpg, dxt1;
    Files()
    {
        Image rgb;
        makePicture(rgb, FORMAT_RGB8);
        tga = benchFile("picture.tga");
        bmp = benchFile("picture.bmp");
        pcx = benchFile("picture.pcx");
        dds = benchFile("picture.dds");
        png = benchFile("picture.png");
        jpg = benchFile("picture.jpg");
        for (const std::string *path : {&tga, &bmp, &pcx, &dds, &png, &jpg})
            if (!rgb.saveImage(path->c_str(), true, 75))
                std::fprintf(stderr, "image_bench: %s\n", Image::getLastError());
        // A DXT1 DDS file by hand: the library writes no compressed files.
        dxt1 = benchFile("blocks.dds");
        // The 128 bytes are the 4-byte magic and the 124-byte DDS header. Fields that are not set
        // below stay zero from this fill, and the block data follows directly behind.
        std::vector<unsigned char> file(128, 0), blocks = makeBlocks(FORMAT_DXT1);
        std::memcpy(file.data(), "DDS ", 4);
        // Height lies at offset 12 and width at 16, both little-endian 32-bit. Byte 1 becomes 1024
        // >> 8 = 4, which reads back as 4 * 256 = 1024.
        file[12 + 1] = side >> 8;
        file[16 + 1] = side >> 8;
        // Offset 84 is the four-character code of the pixel format; it tells a reader how the
        // blocks are compressed.
        std::memcpy(file.data() + 84, "DXT1", 4);
        file.insert(file.end(), blocks.begin(), blocks.end());
        FILE *f = std::fopen(dxt1.c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
};

// The static is built on the first call and shared by all benchmarks afterwards. The wrappers
// below evaluate files() as an argument, so for them the writing is done before the timed loop of
// loadOurs or loadStb begins.
const Files &files()
{
    static Files f;
    return f;
}

// Times the whole path of one load: opening and reading the file, decoding, allocating the pixels,
// and destroying the Image at the end of each pass.
void loadOurs(benchmark::State &state, const std::string &path)
{
    for (auto _ : state) {
        Image image;
        if (!image.loadImage(path.c_str(), true, MIPMAPS_NONE))
            state.SkipWithError(Image::getLastError());
        // Makes the pixel pointer count as used, so that the optimiser cannot drop work whose
        // result nobody reads.
        benchmark::DoNotOptimize(image.pixels);
    }
    // One item is one pixel, so the reported rate is pixels per second and can be compared across
    // formats with different numbers of bytes.
    state.SetItemsProcessed(state.iterations() * side * side);
}

void loadStb(benchmark::State &state, const std::string &path)
{
    for (auto _ : state) {
        int w, h, n;
        // The final 0 asks stb for the channels the file has, so no conversion to another channel
        // count enters the time.
        unsigned char *p = stbi_load(path.c_str(), &w, &h, &n, 0);
        // SkipWithError marks the run as failed but does not leave the loop body; the free below
        // then gets a null pointer, which it accepts.
        if (!p)
            state.SkipWithError("stb_image failed");
        benchmark::DoNotOptimize(p);
        stbi_image_free(p);
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}

// These wrappers exist because BENCHMARK registers a function that takes only the State. An _Ours
// and a _Stb of the same format read the same file.
void BM_TGA_Ours(benchmark::State &s)
{
    loadOurs(s, files().tga);
}
void BM_TGA_Stb(benchmark::State &s)
{
    loadStb(s, files().tga);
}
void BM_BMP_Ours(benchmark::State &s)
{
    loadOurs(s, files().bmp);
}
void BM_BMP_Stb(benchmark::State &s)
{
    loadStb(s, files().bmp);
}
void BM_PCX_Ours(benchmark::State &s)
{
    loadOurs(s, files().pcx);
}
void BM_DDS_Ours(benchmark::State &s)
{
    loadOurs(s, files().dds);
}
void BM_PNG_Ours(benchmark::State &s)
{
    loadOurs(s, files().png);
}
void BM_PNG_Stb(benchmark::State &s)
{
    loadStb(s, files().png);
}
void BM_JPEG_Ours(benchmark::State &s)
{
    loadOurs(s, files().jpg);
}
void BM_JPEG_Stb(benchmark::State &s)
{
    loadStb(s, files().jpg);
}
// This file holds random blocks, not the picture that the other files hold, so it measures reading
// a compressed file and not another coding of the same image.
void BM_DXT1File_Ours(benchmark::State &s)
{
    loadOurs(s, files().dxt1);
}

// libpng called directly, the plainest way: read_info, read_image into one buffer.
void BM_PNG_Libpng(benchmark::State &state)
{
    for (auto _ : state) {
        FILE *f = std::fopen(files().png.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports errors by longjmp to this point, so the jump target has to be set before
        // the first call that reads the file.
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            break;
        }
        png_init_io(png, f);
        png_read_info(png, info);
        png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        png_read_update_info(png, info);
        size_t rowBytes = png_get_rowbytes(png, info);
        unsigned char *pixels = static_cast<unsigned char *>(std::malloc(rowBytes * h));
        // png_read_image wants one pointer per row. Pointing them into a single block gives the
        // packed layout without a copy.
        std::vector<png_bytep> rows(h);
        for (png_uint_32 i = 0; i < h; i++)
            rows[i] = pixels + i * rowBytes;
        png_read_image(png, rows.data());
        // Reads the chunks behind the image data up to the end of the file; the null info pointer
        // means their contents are not kept.
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
        (void)w;
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_JPEG_Libjpeg(benchmark::State &state)
{
    for (auto _ : state) {
        FILE *f = std::fopen(files().jpg.c_str(), "rb");
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr error;
        // The error manager has to be in place before jpeg_create_decompress, which may already
        // report through it. The standard one prints a message and ends the process on a fatal
        // error.
        cinfo.err = jpeg_std_error(&error);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, f);
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        // The output size and component count are settled only by jpeg_start_decompress, so the
        // buffer cannot be sized earlier.
        size_t rowBytes = size_t(cinfo.output_width) * size_t(cinfo.output_components);
        unsigned char *pixels =
            static_cast<unsigned char *>(std::malloc(rowBytes * cinfo.output_height));
        // jpeg_read_scanlines advances output_scanline itself, so it serves as both loop counter
        // and row index. All rows must be read before jpeg_finish_decompress may be called.
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels + cinfo.output_scanline * rowBytes;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_MipMaps(benchmark::State &state)
{
    // The argument is a format enumerator, given by the Arg calls at the registration below.
    const int format = int(state.range(0));
    Image image;
    makePicture(image, format);
    image.createMipMaps(); // the chain's room, reused by every run
    for (auto _ : state) {
        image.createMipMaps();
        benchmark::DoNotOptimize(image.pixels);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(image.getMipMappedSize(0, 1)));
}

void BM_NormalMap(benchmark::State &state)
{
    Image grey;
    makePicture(grey, FORMAT_I8);
    for (auto _ : state) {
        // Each pass needs a fresh grey image because the conversion changes the one it works on.
        // The copy is made with the clock stopped; the Image's destruction at the end of the pass
        // is timed.
        state.PauseTiming();
        Image image;
        unsigned char *copy = static_cast<unsigned char *>(std::malloc(size_t(side) * side));
        std::memcpy(copy, grey.pixels, size_t(side) * side);
        image.setPixels(copy, side, side, FORMAT_I8, true, false);
        state.ResumeTiming();
        image.toNormalMap(true);
        benchmark::DoNotOptimize(image.pixels);
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}

// The same blocks are handed to a new Image in every pass, so setPixels and the allocation of the
// output are part of the time.
void decompressOurs(benchmark::State &state, int format)
{
    std::vector<unsigned char> blocks = makeBlocks(format);
    for (auto _ : state) {
        Image image;
        image.setPixels(blocks.data(), side, side, format, false, false);
        image.decompress();
        benchmark::DoNotOptimize(image.pixels);
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}

void decompressSquish(benchmark::State &state, int format)
{
    std::vector<unsigned char> blocks = makeBlocks(format);
    int flags = format == FORMAT_DXT1   ? squish::kDxt1
                : format == FORMAT_DXT3 ? squish::kDxt3
                                        : squish::kDxt5;
    for (auto _ : state) {
        // Allocated and freed inside the loop so that libsquish pays for a fresh buffer, as the
        // Image in decompressOurs does.
        unsigned char *rgba = static_cast<unsigned char *>(std::malloc(size_t(side) * side * 4));
        squish::DecompressImage(rgba, side, side, blocks.data(), flags);
        benchmark::DoNotOptimize(rgba);
        std::free(rgba);
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}

// The block decoders alone, into a buffer allocated once: no page faults of
// a fresh 4 MB buffer in the measurement, for us or for libsquish.
// DXT1 into RGB8 (as Image::decompress does) or, with rgba, into RGBA8 as
// libsquish writes it.
void decodeBlocksOurs(benchmark::State &state, int format, bool rgba = false)
{
    std::vector<unsigned char> blocks = makeBlocks(format);
    // rgba matters only for DXT1; the other two formats have alpha and take 4 bytes a pixel in any
    // case. For DXT1 into RGB8 the stride is 1024 * 3 = 3072 bytes.
    const int n = format == FORMAT_DXT1 && !rgba ? 3 : 4, stride = side * n,
              blockBytes = getBytesPerBlock(format);
    // The vector fills itself with zeros, so its pages are already touched when the timing starts.
    std::vector<unsigned char> out(size_t(side) * side * size_t(n));
    // The decoder is chosen once, outside the loop; all four share one signature and are called
    // through a pointer.
    auto decode = format == FORMAT_DXT1
                      ? (rgba ? imagedetail::decodeDxt1BlockRgba : imagedetail::decodeDxt1Block)
                  : format == FORMAT_DXT3 ? imagedetail::decodeDxt3Block
                                          : imagedetail::decodeDxt5Block;
    for (auto _ : state) {
        const unsigned char *b = blocks.data();
        // Blocks are stored row by row, so b simply moves on with x. For DXT1 into RGB8 the block
        // at x = 8, y = 4 is number 256 + 2 = 258, read at byte 2064 and written at 4 * 3072 + 8 *
        // 3 = 12312.
        for (int y = 0; y < side; y += 4)
            for (int x = 0; x < side; x += 4, b += blockBytes)
                decode(b, out.data() + size_t(y) * stride + size_t(x) * n, stride, 4, 4);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}

void decodeBlocksSquish(benchmark::State &state, int format)
{
    std::vector<unsigned char> blocks = makeBlocks(format);
    int flags = format == FORMAT_DXT1   ? squish::kDxt1
                : format == FORMAT_DXT3 ? squish::kDxt3
                                        : squish::kDxt5;
    std::vector<unsigned char> rgba(size_t(side) * side * 4);
    for (auto _ : state) {
        squish::DecompressImage(rgba.data(), side, side, blocks.data(), flags);
        benchmark::DoNotOptimize(rgba.data());
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_DXT1Blocks_Ours(benchmark::State &s)
{
    decodeBlocksOurs(s, FORMAT_DXT1);
}
// The closest match to BM_DXT1Blocks_Squish, since both write 4 bytes a pixel.
void BM_DXT1BlocksRgba_Ours(benchmark::State &s)
{
    decodeBlocksOurs(s, FORMAT_DXT1, true);
}
void BM_DXT1Blocks_Squish(benchmark::State &s)
{
    decodeBlocksSquish(s, FORMAT_DXT1);
}
void BM_DXT3Blocks_Ours(benchmark::State &s)
{
    decodeBlocksOurs(s, FORMAT_DXT3);
}
void BM_DXT3Blocks_Squish(benchmark::State &s)
{
    decodeBlocksSquish(s, FORMAT_DXT3);
}
void BM_DXT5Blocks_Ours(benchmark::State &s)
{
    decodeBlocksOurs(s, FORMAT_DXT5);
}
void BM_DXT5Blocks_Squish(benchmark::State &s)
{
    decodeBlocksSquish(s, FORMAT_DXT5);
}

void BM_DXT1_Ours(benchmark::State &s)
{
    decompressOurs(s, FORMAT_DXT1);
}
void BM_DXT1_Squish(benchmark::State &s)
{
    decompressSquish(s, FORMAT_DXT1);
}
void BM_DXT3_Ours(benchmark::State &s)
{
    decompressOurs(s, FORMAT_DXT3);
}
void BM_DXT3_Squish(benchmark::State &s)
{
    decompressSquish(s, FORMAT_DXT3);
}
void BM_DXT5_Ours(benchmark::State &s)
{
    decompressOurs(s, FORMAT_DXT5);
}
void BM_DXT5_Squish(benchmark::State &s)
{
    decompressSquish(s, FORMAT_DXT5);
}

void BM_ResizeBilinear(benchmark::State &state)
{
    Image source;
    makePicture(source, FORMAT_RGB8);
    const int target = int(state.range(0));
    for (auto _ : state) {
        // Copying the source is kept out of the time; it has to be repeated because resize
        // replaces the size and pixels of the image it is called on.
        state.PauseTiming();
        Image image;
        unsigned char *copy = static_cast<unsigned char *>(std::malloc(size_t(side) * side * 3));
        std::memcpy(copy, source.pixels, size_t(side) * side * 3);
        image.setPixels(copy, side, side, FORMAT_RGB8, true, false);
        state.ResumeTiming();
        image.resize(target, target, RESIZE_BILINEAR);
        benchmark::DoNotOptimize(image.pixels);
    }
    // Counts the pixels produced, not those read: 262144 for a target of 512 and 4194304 for 2048.
    state.SetItemsProcessed(state.iterations() * int64_t(target) * target);
}

} // namespace

BENCHMARK(BM_TGA_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TGA_Stb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BMP_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BMP_Stb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PCX_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DDS_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXT1File_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PNG_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PNG_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PNG_Stb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JPEG_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JPEG_Libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JPEG_Stb)->Unit(benchmark::kMillisecond);
// Each Arg makes a separate run, and its name ends in the number of the format enumerator.
BENCHMARK(BM_MipMaps)
    ->Arg(FORMAT_I8)
    ->Arg(FORMAT_RGB8)
    ->Arg(FORMAT_RGBA8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXT1_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXT1_Squish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXT3_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXT3_Squish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXT5_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXT5_Squish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXT1Blocks_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXT1BlocksRgba_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXT1Blocks_Squish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXT3Blocks_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXT3Blocks_Squish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXT5Blocks_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXT5Blocks_Squish)->Unit(benchmark::kMillisecond);
// The two targets cover halving and doubling the side of the 1024 source.
BENCHMARK(BM_ResizeBilinear)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
