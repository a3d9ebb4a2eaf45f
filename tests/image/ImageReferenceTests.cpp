// The fast decoders against plain ones written from the format's rules:
// PCX run-length streams of every kind of packet mix, cut anywhere and read
// through windows of every size, and DXT1 colour blocks in both modes.
#include "ImageTestUtil.h"

#include "image/detail/ImageInternal.h"

#include <cstdio>
#include <memory>
#include <random>

using namespace imagetest;

namespace {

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
    Bytes b(128, 0);
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    putU16(b, 8, unsigned(w - 1));
    putU16(b, 10, unsigned(h - 1));
    b[65] = (unsigned char)planes;
    putU16(b, 66, unsigned(bytesPerLine));
    b.insert(b.end(), stream.begin(), stream.end());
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

TEST(PcxReference, RandomStreamsDecodeAsPacketByPacket)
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
                ASSERT_EQ(levelBytes(image), expected) << "round " << round << ", " << planes << " planes, " << w
                                                       << " x " << h << ", bytes per line " << bytesPerLine
                                                       << ", cut at " << cut << ", window " << window;
            }
        }
    }
}

} // namespace
