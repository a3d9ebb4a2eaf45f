// maketextures: writes the demo's textures with the project's image writers:
// the oxidised metal plates "Oxidated.jpg" (base colour), "OxidatedBump.png"
// (height map) and "OxidatedGloss.png" (gloss), which all tile seamlessly,
// and the overlay font "font2.dds": 16 x 16 cells of codes 0-255 (Windows-1252),
// row 0 at the top, white glyphs with their coverage in alpha, rasterised
// from a TrueType font.
//
// Usage: maketextures OUTPUT_FOLDER FONT.ttf
#include "image/Image.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int SIZE = 512; // texels on each side of the metal textures
const int PLATES = 2; // plates along each side of one tile
const int CELL = 32;  // texels on each side of a font cell

// Value noise on a lattice that wraps every `period` cells, so that every
// octave, and the sum of them, tiles.
float latticeValue(int x, int y, int period, uint32_t seed)
{
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float smooth(float t)
{
    return t * t * (3 - 2 * t);
}

float valueNoise(float u, float v, int period, uint32_t seed)
{
    float x = u * period, y = v * period;
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = smooth(x - x0), fy = smooth(y - y0);
    float a = latticeValue(x0, y0, period, seed), b = latticeValue(x0 + 1, y0, period, seed);
    float c = latticeValue(x0, y0 + 1, period, seed),
          d = latticeValue(x0 + 1, y0 + 1, period, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Fractal sum of octaves from `period` cells per tile upwards, 0..1.
float fbm(float u, float v, int period, int octaves, uint32_t seed)
{
    float sum = 0, weight = 0, amplitude = 1;
    for (int i = 0; i < octaves; i++) {
        sum += amplitude * valueNoise(u, v, period << i, seed + uint32_t(i));
        weight += amplitude;
        amplitude *= 0.5f;
    }
    return sum / weight;
}

float clamp01(float v)
{
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

struct Surface {
    float height; // 0..1
    float rust;   // 0..1, amount of oxidation
    float seam;   // 0..1, 1 in the gaps between plates
};

// The plates: bevelled squares with a rivet in each corner, pitted where the
// oxidation has eaten into them. u and v in 0..1 cover one tile.
Surface surfaceAt(float u, float v)
{
    float pu = u * PLATES, pv = v * PLATES;
    float lu = pu - std::floor(pu), lv = pv - std::floor(pv); // 0..1 inside a plate
    float edge = std::fmin(std::fmin(lu, 1 - lu), std::fmin(lv, 1 - lv)) * (SIZE / PLATES);
    float bevel = clamp01((edge - 2.0f) / 7.0f); // texels from the gap
    float rivet = 0;
    for (int corner = 0; corner < 4; corner++) {
        float cu = corner & 1 ? 1 - 0.09f : 0.09f, cv = corner & 2 ? 1 - 0.09f : 0.09f;
        float du = (lu - cu) * (SIZE / PLATES), dv = (lv - cv) * (SIZE / PLATES);
        float r = std::sqrt(du * du + dv * dv) / 6.0f;
        if (r < 1)
            rivet = std::fmax(rivet, std::sqrt(1 - r * r));
    }
    // Each plate warps a little differently.
    int plate = int(std::floor(pu)) + PLATES * int(std::floor(pv));
    float warp = fbm(u, v, 4, 2, 90u + uint32_t(plate)) - 0.5f;
    float rust = clamp01((fbm(u, v, 4, 5, 7u) - 0.42f) * 3.0f + (1 - bevel) * 0.5f);
    float pits = fbm(u, v, 32, 3, 21u);
    Surface s;
    s.height = clamp01(0.18f + 0.55f * bevel + 0.1f * warp - rust * 0.25f * pits + 0.25f * rivet);
    s.rust = rust * (1 - rivet);
    s.seam = 1 - bevel;
    return s;
}

bool writeMetal(const std::string &folder)
{
    std::vector<unsigned char> colour(SIZE * SIZE * 3), height(SIZE * SIZE), gloss(SIZE * SIZE);
    for (int y = 0; y < SIZE; y++) {
        for (int x = 0; x < SIZE; x++) {
            float u = (x + 0.5f) / SIZE, v = (y + 0.5f) / SIZE;
            Surface s = surfaceAt(u, v);
            float grain = fbm(u, v, 64, 2, 33u);
            float verdigris = clamp01((fbm(u, v, 8, 4, 55u) - 0.55f) * 4.0f) * s.rust;
            float metal[3] = {0.50f, 0.48f, 0.46f}, rust[3] = {0.52f, 0.24f, 0.09f},
                  green[3] = {0.22f, 0.45f, 0.38f};
            for (int c = 0; c < 3; c++) {
                float value = metal[c] + (rust[c] - metal[c]) * s.rust;
                value += (green[c] - value) * verdigris;
                value *= (0.8f + 0.4f * grain) * (1 - 0.55f * s.seam);
                colour[(y * SIZE + x) * 3 + c] = (unsigned char)(clamp01(value) * 255 + 0.5f);
            }
            height[y * SIZE + x] = (unsigned char)(s.height * 255 + 0.5f);
            float shine = (1 - s.rust) * (0.7f + 0.3f * grain) * (1 - s.seam);
            gloss[y * SIZE + x] = (unsigned char)(clamp01(0.08f + shine) * 255 + 0.5f);
        }
    }
    struct Output {
        const char *name;
        std::vector<unsigned char> *pixels;
        int format;
    } outputs[] = {
        {"Oxidated.jpg", &colour, FORMAT_RGB8},
        {"OxidatedBump.png", &height, FORMAT_I8},
        {"OxidatedGloss.png", &gloss, FORMAT_I8},
    };
    for (const Output &output : outputs) {
        Image image;
        image.setPixels(output.pixels->data(), SIZE, SIZE, output.format, false, false);
        std::string path = folder + "/" + output.name;
        if (!image.saveImage(path.c_str(), true, 92)) {
            std::fprintf(stderr, "maketextures: %s\n", Image::getLastError());
            return false;
        }
    }
    return true;
}

// Windows-1252 characters 128-159; 0 where the code page has none.
const unsigned short windows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int codepointOf(int code)
{
    if (code < 32 || code == 127)
        return 0; // control characters stay empty
    if (code >= 128 && code < 160)
        return windows1252[code - 128];
    return code;
}

bool readFile(const char *path, std::vector<unsigned char> &bytes)
{
    FILE *file = std::fopen(path, "rb");
    if (!file)
        return false;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok && !bytes.empty();
}

bool writeFont(const std::string &folder, const char *fontPath)
{
    std::vector<unsigned char> ttf;
    stbtt_fontinfo font;
    if (!readFile(fontPath, ttf) ||
        !stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        std::fprintf(stderr, "maketextures: cannot read the font %s\n", fontPath);
        return false;
    }
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    int zeroAdvance, zeroBearing;
    stbtt_GetCodepointHMetrics(&font, '0', &zeroAdvance, &zeroBearing);
    if (ascent - descent <= 0 || zeroAdvance <= 0) {
        std::fprintf(stderr, "maketextures: %s: the font has no usable metrics\n", fontPath);
        return false;
    }
    const int side = CELL * 16;
    unsigned char *pixels = static_cast<unsigned char *>(std::malloc(size_t(side) * side * 4));
    if (!pixels)
        return false;
    for (int i = 0; i < side * side; i++) {
        pixels[i * 4 + 0] = pixels[i * 4 + 1] = pixels[i * 4 + 2] = 255;
        pixels[i * 4 + 3] = 0;
    }
    Image image;
    image.setPixels(pixels, side, side, FORMAT_RGBA8, true, false);

    // The overlay draws every character in a cell of the same width, so a
    // glyph's cell is its advance: the digit zero's advance (the font's
    // character width) spans the cell across and the ascent-to-descent
    // height spans it down, each glyph centred on its own advance on a
    // common baseline. Text then reads with the font's own spacing whatever
    // width the overlay gives a character.
    const float scaleY = float(CELL) / float(ascent - descent);
    const float scaleX = float(CELL) / float(zeroAdvance);
    int baseline = int(ascent * scaleY + 0.5f);
    std::vector<unsigned char> glyph(CELL * CELL);
    for (int code = 0; code < 256; code++) {
        int codepoint = codepointOf(code);
        if (!codepoint || !stbtt_FindGlyphIndex(&font, codepoint))
            continue;
        int advance, bearing, x0, y0, x1, y1;
        stbtt_GetCodepointHMetrics(&font, codepoint, &advance, &bearing);
        stbtt_GetCodepointBitmapBox(&font, codepoint, scaleX, scaleY, &x0, &y0, &x1, &y1);
        int left = int((CELL - advance * scaleX) * 0.5f + 0.5f) + x0;
        int top = baseline + y0;
        std::fill(glyph.begin(), glyph.end(), 0);
        int w = std::min(x1 - x0, CELL), h = std::min(y1 - y0, CELL);
        if (w <= 0 || h <= 0)
            continue;
        stbtt_MakeCodepointBitmap(&font, glyph.data(), w, h, CELL, scaleX, scaleY, codepoint);
        int cellX = (code % 16) * CELL, cellY = (code / 16) * CELL;
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                int px = left + x, py = top + y;
                if (px < 0 || py < 0 || px >= CELL || py >= CELL)
                    continue;
                pixels[((cellY + py) * side + cellX + px) * 4 + 3] = glyph[y * CELL + x];
            }
        }
    }
    // The whole chain: the renderer would build it at every start otherwise.
    if (!image.createMipMaps()) {
        std::fprintf(stderr, "maketextures: %s\n", Image::getLastError());
        return false;
    }
    std::string path = folder + "/font2.dds";
    if (!image.saveDDS(path.c_str(), true)) {
        std::fprintf(stderr, "maketextures: %s\n", Image::getLastError());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const char *usage = "Usage: maketextures OUTPUT_FOLDER FONT.ttf\n";
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("%s\nWrites the lighting demo's textures into OUTPUT_FOLDER: Oxidated.jpg\n"
                    "(base colour), OxidatedBump.png (height map), OxidatedGloss.png (gloss),\n"
                    "all tiling seamlessly, and the overlay font font2.dds, whose glyphs are\n"
                    "rasterised from the TrueType font FONT.ttf.\n",
                    usage);
        return 0;
    }
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    return writeMetal(argv[1]) && writeFont(argv[1], argv[2]) ? 0 : 1;
}
