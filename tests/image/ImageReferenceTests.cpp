// The fast decoders against plain ones written from the format's rules,
// each kind this processor runs down to the portable one: raw pixel
// rows of every length, PCX run-length streams of every kind of packet mix,
// cut anywhere and read through windows of every size, and DXT blocks of
// both colour modes, whole and cut at the picture's edge.
#include "ImageTestUtil.h"

#include "image/detail/ImageInternal.h"

#include <array>
#include <cstdio>
#include <memory>
#include <random>

using namespace imagetest;

namespace {

void putU16Into(unsigned char *p, unsigned v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}

// Each test of a fixture derived from this runs with the code picked for
// each kind of processor, as far as this one has it.
using imagedetail::VectorCode;
class EveryDecoder : public ::testing::TestWithParam<VectorCode> {
protected:
    void SetUp() override { imagedetail::vectorLimit = GetParam(); }
    void TearDown() override { imagedetail::vectorLimit = imagedetail::VECTORS_AVX2; }
};

const auto everyDecoder =
    ::testing::Values(imagedetail::VECTORS_AVX2, imagedetail::VECTORS_SSSE3, imagedetail::VECTORS_PORTABLE);

std::string decoderName(const ::testing::TestParamInfo<VectorCode> &info)
{
    static const char *names[] = {"Portable", "Ssse3", "Avx2"};
    return names[info.param];
}

// ---------------------------------------------------------------- pixels

class PixelCopyReference : public EveryDecoder {};
INSTANTIATE_TEST_SUITE_P(Decoders, PixelCopyReference, everyDecoder, decoderName);

// Raw TGA and BMP rows of every length up to a few times the vector width,
// red first and blue first: the pixel copies work in blocks and finish
// pixel by pixel.
TEST_P(PixelCopyReference, RawRowsOfEveryLengthInBothOrders)
{
    for (const char *extension : {".tga", ".bmp"}) {
        const std::string path = testFile(std::string("row") + extension);
        for (int format : {FORMAT_RGB8, FORMAT_RGBA8}) {
            for (int w = 1; w <= 40; w++) {
                Image picture;
                makePicture(picture, w, 2, format);
                ASSERT_TRUE(picture.saveImage(path.c_str(), true)) << Image::getLastError();
                const int n = getBytesPerPixel(format);
                for (bool rgbOrder : {false, true}) {
                    Bytes expected = levelBytes(picture);
                    for (int x = 0; !rgbOrder && x < 2 * w; x++)
                        std::swap(expected[size_t(x * n)], expected[size_t(x * n + 2)]);
                    Image image;
                    ASSERT_TRUE(image.loadImage(path.c_str(), rgbOrder, MIPMAPS_NONE)) << Image::getLastError();
                    ASSERT_EQ(levelBytes(image), expected)
                        << extension << ", " << n << " bytes, " << w << " pixels, rgbOrder " << rgbOrder;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- PCX

// A packet stream of about `bytes` bytes mixing what encoders write and
// what trips a decoder: long and short literal stretches, stretches of
// bytes of 0xC0 and above written as runs of 1 or 2, runs of every length
// including 0 and 63.
Bytes pcxStream(std::mt19937 &random, size_t bytes)
{
    Bytes s;
    auto below = [&](unsigned limit) { return unsigned(random() % limit); };
    while (s.size() < bytes) {
        switch (below(5)) {
        case 0: // literals
            for (unsigned i = 0, n = 1 + below(below(4) ? 20 : 150); i < n; i++)
                s.push_back((unsigned char)below(0xC0));
            break;
        case 1: // escaped high bytes, with now and then a run of 2
        case 2:
            for (unsigned i = 0, n = 1 + below(below(3) ? 12 : 60); i < n; i++) {
                s.push_back(below(6) ? 0xC1 : 0xC2);
                s.push_back((unsigned char)(0xC0 + below(64)));
            }
            break;
        case 3: // short runs, a few just too long for 8-byte stores
            for (unsigned i = 0, n = 1 + below(20); i < n; i++) {
                s.push_back((unsigned char)(0xC0 + below(below(4) ? 9 : 13)));
                s.push_back((unsigned char)below(256));
            }
            break;
        default: // any run
            s.push_back((unsigned char)(0xC0 + below(64)));
            s.push_back((unsigned char)below(256));
            break;
        }
    }
    return s;
}

Bytes pcxFile(int planes, int w, int h, int bytesPerLine, const Bytes &stream)
{
    Bytes b(128 + stream.size(), 0);
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    putU16(b, 8, unsigned(w - 1));
    putU16(b, 10, unsigned(h - 1));
    b[65] = (unsigned char)planes;
    putU16(b, 66, unsigned(bytesPerLine));
    std::copy(stream.begin(), stream.end(), b.begin() + 128);
    return b;
}

// The picture an 8-bit PCX (1 or 3 planes) holds, decoded a packet at a
// time: the 256-colour stream runs on across rows, planes cut their runs at
// their ends, and what the data do not reach is black.
Bytes referencePcx(const Bytes &file, bool rgbOrder, int &format)
{
    const size_t w = getU16(file, 8) + 1u, h = getU16(file, 10) + 1u, bpl = getU16(file, 66);
    const int planes = file[65];
    const size_t size = file.size();
    const bool palette = planes == 1 && size >= 128 + 769 && file[size - 769] == 12;
    const size_t end = palette ? size - 769 : size;
    format = planes == 1 && !palette ? FORMAT_I8 : FORMAT_RGB8;

    // Decodes count bytes of the stream; returns how many the data supplied.
    size_t at = 128, left = 0;
    unsigned value = 0;
    auto span = [&](unsigned char *out, size_t count) {
        size_t col = 0;
        while (col < count) {
            if (left > 0) {
                out[col++] = (unsigned char)value;
                left--;
            } else if (at < end) {
                value = file[at++];
                left = 1;
                if (value >= 0xC0) {
                    left = value - 0xC0;
                    value = at < end ? file[at++] : 0;
                }
            } else {
                break;
            }
        }
        return col;
    };

    Bytes pixels(w * h * (format == FORMAT_I8 ? 1 : 3), 0);
    Bytes line(bpl * size_t(planes));
    unsigned char *o = pixels.data();
    for (size_t y = 0; y < h; y++) {
        std::fill(line.begin(), line.end(), 0);
        size_t got = 0;
        for (int p = 0; p < planes; p++) {
            if (planes == 3)
                left = 0;
            got = span(line.data() + size_t(p) * bpl, bpl);
        }
        for (size_t x = 0; x < w; x++) {
            if (planes == 3) {
                for (int c = 0; c < 3; c++)
                    *o++ = line[size_t(rgbOrder ? c : 2 - c) * bpl + x];
            } else if (x >= got) {
                return pixels; // black from where the indices end
            } else if (palette) {
                const unsigned char *entry = file.data() + size - 768 + 3 * line[x];
                for (int c = 0; c < 3; c++)
                    *o++ = entry[rgbOrder ? c : 2 - c];
            } else {
                *o++ = line[x];
            }
        }
        if (got < bpl)
            return pixels;
    }
    return pixels;
}

class PcxReference : public EveryDecoder {};
INSTANTIATE_TEST_SUITE_P(Decoders, PcxReference, everyDecoder, decoderName);

TEST_P(PcxReference, RandomStreamsDecodeAsPacketByPacket)
{
    using imagedetail::StreamCursor;
    std::mt19937 random(20261230);
    const std::string path = testFile("stream.pcx");
    for (int round = 0; round < 150; round++) {
        const int planes = round % 3 == 0 ? 1 : 3;
        const int w = 1 + int(random() % (round % 2 == 0 ? 400 : 90)), h = 1 + int(random() % 9);
        const int bytesPerLine = w + int(random() % 3);
        const size_t lineBytes = size_t(bytesPerLine) * size_t(planes) * size_t(h);
        Bytes file = pcxFile(planes, w, h, bytesPerLine, pcxStream(random, lineBytes * (6 + random() % 8) / 8));
        if (round % 6 == 0) {
            // A 256-colour palette after its marker.
            file.push_back(12);
            for (int i = 0; i < 768; i++)
                file.push_back((unsigned char)random());
        } else if (planes == 1 && file.size() >= 128 + 769) {
            file[file.size() - 769] = 13; // no marker: grey
        }
        // Whole, and cut anywhere the data still meet the memory rule (a
        // run of 2 bytes for every 63 bytes of the lines).
        const size_t least = 128 + (lineBytes + 62) / 63 * 2;
        for (size_t cut : {file.size(), least + random() % (file.size() - least)}) {
            const Bytes bytes(file.begin(), file.begin() + long(cut));
            writeFile(path, bytes);
            const bool rgbOrder = round % 2 == 0;
            int format;
            const Bytes expected = referencePcx(bytes, rgbOrder, format);
            for (size_t window : {size_t(16), size_t(81), size_t(300), StreamCursor::WINDOW_SIZE}) {
                FILE *f = std::fopen(path.c_str(), "rb");
                ASSERT_NE(f, nullptr);
                auto in = std::make_unique<StreamCursor>(f, cut, window);
                Image image;
                const bool ok = imagedetail::decodePCX(image, *in, "stream", rgbOrder, false);
                std::fclose(f);
                ASSERT_TRUE(ok) << Image::getLastError();
                ASSERT_EQ(image.format, format);
                ASSERT_EQ(levelBytes(image), expected)
                    << "round " << round << ", " << planes << " planes, " << w << " x " << h << ", bytes per line "
                    << bytesPerLine << ", cut at " << cut << ", window " << window;
            }
        }
    }
}

// place bytes of runs of 1 and 2 (and a literal for an odd place), then
// packet, then more of the same mix.
Bytes streamWithPacketAt(const Bytes &packet, size_t place)
{
    Bytes stream;
    for (size_t i = 0; i + 1 < place; i += 2) {
        stream.push_back(i % 6 == 4 ? 0xC2 : 0xC1);
        stream.push_back((unsigned char)(0xC0 + i % 64));
    }
    if (place % 2)
        stream.push_back(0x10);
    stream.insert(stream.end(), packet.begin(), packet.end());
    for (size_t i = 0; i < 200; i++) {
        stream.push_back(i % 5 == 3 ? 0xC2 : i % 7 == 6 ? 0x30 : 0xC1);
        if (i % 7 != 6)
            stream.push_back((unsigned char)(0xC0 + i % 61));
    }
    return stream;
}

// Each kind of packet at every place of the first two 64-byte chunks of a
// stream of escaped bytes and runs of 2, as the decoder takes the stream a
// chunk at a time: a chunk that ends in a count is one byte longer, and
// runs longer than 2 (0, 3, 10 and 11 either side of the longest repeated
// by a shuffle, one just past a 16-byte store, 63, two close together) go
// out among the chunk's other bytes; seven literals before a run of 10 fill
// the 16-byte store of a group that ends in it.
TEST_P(PcxReference, EveryPacketAtEveryPlaceOfAChunk)
{
    using imagedetail::StreamCursor;
    const std::string path = testFile("places.pcx");
    const Bytes kinds[] = {{0xC1, 0xF0},
                           {0xC2, 0xC2},
                           {0xC3, 0x21},
                           {0xC0, 0x99},
                           {0xCA, 0xCA},
                           {0xCB, 0x01},
                           {0xD1, 0xC1},
                           {0xFF, 0x07},
                           {0x42},
                           {0xC3, 0x21, 0xC4, 0x22},
                           {0xC3, 0x21, 0x05, 0x06, 0xC1, 0xC7, 0xC5, 0x33},
                           {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0xCA, 0x77},
                           {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0xCB, 0x77}};
    for (const Bytes &kind : kinds) {
        for (size_t place = 0; place < 140; place++) {
            const int w = 800;
            const Bytes file = pcxFile(1, w, 1, w, streamWithPacketAt(kind, place));
            writeFile(path, file);
            int format;
            const Bytes expected = referencePcx(file, true, format);
            for (size_t window : {size_t(81), StreamCursor::WINDOW_SIZE}) {
                FILE *f = std::fopen(path.c_str(), "rb");
                ASSERT_NE(f, nullptr);
                auto in = std::make_unique<StreamCursor>(f, file.size(), window);
                Image image;
                const bool ok = imagedetail::decodePCX(image, *in, "places", true, false);
                std::fclose(f);
                ASSERT_TRUE(ok) << Image::getLastError();
                ASSERT_EQ(levelBytes(image), expected)
                    << "packet " << int(kind[0]) << " at " << place << ", window " << window;
            }
        }
    }
}

// ---------------------------------------------------------------- DXT

// Pixel i (row-major) of a DXT block as red, green, blue, alpha. The colour
// block is the whole of a DXT1 block and the second half of the others.
std::array<int, 4> referenceDxtPixel(const unsigned char *block, int format, int i)
{
    const unsigned char *colours = format == FORMAT_DXT1 ? block : block + 8;
    const unsigned c0 = colours[0] | colours[1] << 8, c1 = colours[2] | colours[3] << 8;
    auto expand = [](unsigned c) {
        return std::array<int, 3>{int(c >> 11 & 31) << 3, int(c >> 5 & 63) << 2, int(c & 31) << 3};
    };
    const std::array<int, 3> e0 = expand(c0), e1 = expand(c1);
    const bool four = format == FORMAT_DXT5 || c0 > c1;
    const int index = colours[4 + i / 4] >> (2 * (i % 4)) & 3;
    std::array<int, 4> p{0, 0, 0, 255};
    for (int c = 0; c < 3; c++) {
        if (index == 0)
            p[c] = e0[c];
        else if (index == 1)
            p[c] = e1[c];
        else if (index == 2)
            p[c] = four ? (2 * e0[c] + e1[c] + 1) / 3 : (e0[c] + e1[c] + 1) >> 1;
        else
            p[c] = four ? (e0[c] + 2 * e1[c] + 1) / 3 : 0;
    }
    if (format == FORMAT_DXT3) {
        p[3] = (block[i / 2] >> (4 * (i % 2)) & 15) << 4;
    } else if (format == FORMAT_DXT5) {
        const int a0 = block[0], a1 = block[1];
        uint64_t codes = 0;
        for (int k = 0; k < 6; k++)
            codes |= uint64_t(block[2 + k]) << (8 * k);
        const int code = int(codes >> (3 * i) & 7);
        if (code <= 1)
            p[3] = code == 0 ? a0 : a1;
        else if (a0 > a1)
            p[3] = ((8 - code) * a0 + (code - 1) * a1) / 7;
        else
            p[3] = code == 6 ? 0 : code == 7 ? 255 : ((6 - code) * a0 + (code - 1) * a1) / 5;
    }
    return p;
}

TEST(DxtReference, RandomBlocksOfBothModesWholeAndCut)
{
    struct Decoder {
        const char *name;
        void (*decode)(const unsigned char *, unsigned char *, int, int, int);
        int format, bytes;
    };
    const Decoder decoders[] = {
        {"DXT1 to RGB8", imagedetail::decodeDxt1Block, FORMAT_DXT1, 3},
        {"DXT1 to RGBA8", imagedetail::decodeDxt1BlockRgba, FORMAT_DXT1, 4},
        {"DXT3", imagedetail::decodeDxt3Block, FORMAT_DXT3, 4},
        {"DXT5", imagedetail::decodeDxt5Block, FORMAT_DXT5, 4},
    };
    std::mt19937 random(4444);
    for (const Decoder &d : decoders) {
        const int blockBytes = d.format == FORMAT_DXT1 ? 8 : 16;
        for (int round = 0; round < 400; round++) {
            unsigned char block[16];
            for (unsigned char &b : block)
                b = (unsigned char)random();
            // Endpoints in either order, equal, and at the ends of the range.
            unsigned char *colours = block + blockBytes - 8;
            unsigned c0 = colours[0] | colours[1] << 8, c1 = colours[2] | colours[3] << 8;
            const unsigned pairs[][2] = {{c0, c1}, {c1, c0}, {c0, c0}, {0xFFFF, 0}, {0, 0xFFFF}, {0xF800, 0x07E0}};
            c0 = pairs[round % 6][0], c1 = pairs[round % 6][1];
            putU16Into(colours, c0);
            putU16Into(colours + 2, c1);
            // The whole block, and the parts the last column or row of a
            // picture leaves, in rows with room after them that must stay.
            const int cols = round % 3 == 0 ? 1 + round / 3 % 4 : 4, rows = round % 5 == 0 ? 1 + round / 5 % 4 : 4;
            const int stride = 4 * d.bytes + 5;
            Bytes out(size_t(stride) * 4, 0xA5);
            d.decode(block, out.data(), stride, cols, rows);
            for (int y = 0; y < 4; y++)
                for (int x = 0; x < stride; x++) {
                    const int c = x / d.bytes, channel = x % d.bytes;
                    const int expected =
                        y < rows && c < cols ? referenceDxtPixel(block, d.format, 4 * y + c)[channel] : 0xA5;
                    ASSERT_EQ(out[size_t(y) * stride + x], expected)
                        << d.name << ", endpoints " << std::hex << c0 << " " << c1 << std::dec << ", " << cols << " x "
                        << rows << ", row " << y << " byte " << x;
                }
        }
    }
}

} // namespace
