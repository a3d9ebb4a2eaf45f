// The in-place conversions of an Image: mipmap generation by 2 x 2 box
// filtering, resampling, grey conversion, normal maps from height maps and
// the level-alpha ramp. All 8-bit work is integer fixed-point.
#include "image/Image.h"

#include "core/Math.h"
#include "image/detail/ImageInternal.h"

#include <cstdlib>
#include <cstring>

using imagedetail::fail;

namespace {

// One box-filtered level of 8-bit pixels of N channels. Sizes that are not
// powers of two halve with truncation; a one-pixel-wide or -high source
// pairs each pixel with itself.
template <int N>
void boxFilter8(const unsigned char *src, int w, int h, unsigned char *dst)
{
    // An odd side loses its last column or row: a source 5 wide gives 2 target pixels, built from
    // columns 0 to 3, and column 4 is not read.
    const int nw = w > 1 ? w >> 1 : 1, nh = h > 1 ? h >> 1 : 1;
    const size_t srcRow = size_t(w) * N;
    // With a step of 0 the right-hand neighbour is the pixel itself, so a one-pixel-wide source is
    // averaged without reading beyond its row.
    const int dx = w > 1 ? N : 0;
    for (int y = 0; y < nh; y++) {
        const unsigned char *a = src + size_t(2 * y) * srcRow;
        const unsigned char *b = h > 1 ? a + srcRow : a;
        // Adding 2 before the shift rounds to nearest: samples 10, 11, 11, 11 sum to 43 and give
        // 45 >> 2 = 11, where plain truncation would give 10.
        for (int x = 0; x < nw; x++, a += 2 * dx, b += 2 * dx, dst += N)
            for (int c = 0; c < N; c++)
                dst[c] = (unsigned char)((a[c] + a[c + dx] + b[c] + b[c + dx] + 2) >> 2);
    }
}

// Same walk as boxFilter8, but n, dx and srcRow count floats instead of bytes, and the mean needs
// no rounding term.
void boxFilterFloat(const float *src, int w, int h, int n, float *dst)
{
    const int nw = w > 1 ? w >> 1 : 1, nh = h > 1 ? h >> 1 : 1;
    const size_t srcRow = size_t(w) * size_t(n);
    const int dx = w > 1 ? n : 0;
    for (int y = 0; y < nh; y++) {
        const float *a = src + size_t(2 * y) * srcRow;
        const float *b = h > 1 ? a + srcRow : a;
        for (int x = 0; x < nw; x++, a += 2 * dx, b += 2 * dx, dst += n)
            for (int c = 0; c < n; c++)
                dst[c] = (a[c] + a[c + dx] + b[c] + b[c + dx]) * 0.25f;
    }
}

// Assembles the word from single bytes, low byte first, so the result depends on neither the
// machine's byte order nor the alignment of p.
uint16_t load16(const unsigned char *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// Averages the three bit fields separately, since adding whole words would carry from one colour
// into the next. The means truncate, unlike those of boxFilter8: reds 31, 31, 31, 30 sum to 123
// and give 30.
void boxFilter565(const unsigned char *src, int w, int h, unsigned char *dst)
{
    const int nw = w > 1 ? w >> 1 : 1, nh = h > 1 ? h >> 1 : 1;
    const size_t srcRow = size_t(w) * 2;
    const int dx = w > 1 ? 2 : 0;
    for (int y = 0; y < nh; y++) {
        const unsigned char *a = src + size_t(2 * y) * srcRow;
        const unsigned char *b = h > 1 ? a + srcRow : a;
        for (int x = 0; x < nw; x++, a += 2 * dx, b += 2 * dx, dst += 2) {
            unsigned p[4] = {load16(a), load16(a + dx), load16(b), load16(b + dx)};
            unsigned r = 0, g = 0, bl = 0;
            for (unsigned q : p) {
                r += q >> 11;
                g += (q >> 5) & 63;
                bl += q & 31;
            }
            unsigned v = (r >> 2) << 11 | (g >> 2) << 5 | (bl >> 2);
            dst[0] = (unsigned char)v;
            dst[1] = (unsigned char)(v >> 8);
        }
    }
}

// Coordinate mapping of the resize filters: x * (from - 1) * scale / (to - 1)
// in 64 bits; a target of one pixel samples coordinate 0.
int64_t mapCoordinate(int x, int from, int to, int scale)
{
    // Also keeps the division below from dividing by zero.
    if (to <= 1)
        return 0;
    // Multiplying before dividing truncates only once and makes the last target pixel land exactly
    // on the last source pixel. From 4 to 7 pixels at scale 256, x = 3 gives 3 * 3 * 256 / 6 =
    // 384, which is source position 1.5.
    return int64_t(x) * (from - 1) * scale / (to - 1);
}

} // namespace

int cubicInterpolate(int a, int b, int c, int d, int t)
{
    // 64-bit intermediates: the second pass of the bicubic filter feeds back
    // values outside 0..255, which would overflow 32 bits.
    int64_t t64 = t;
    // The polynomial is scaled by 128 cubed, or 1 << 21, so t = 0 returns b exactly. At t = 64 the
    // samples 0, 0, 100, 100 give 50, while 0, 255, 255, 0 give 318, which is why callers must
    // clamp the final value.
    int64_t v = t64 * (t64 * (128 * int64_t(a - b) + (t64 - 128) * int64_t(b + d - a - c)) + 16384 * int64_t(c - a)) +
                int64_t(b) * (1 << 21);
    return int(v >> 21);
}

// Makes room for the full chain if needed, then filters each level from the one just before it.
// Calling it on an image that already has a full chain rebuilds the lower levels from level 0.
bool Image::createMipMaps()
{
    if (format <= FORMAT_NONE || format > FORMAT_RGB565 || !pixels || width <= 0 || height <= 0)
        return false;
    const int full = getMipMapCountFromDimensions();
    // A mipCount equal to the full count is taken as proof that the buffer already holds room for
    // the chain; a wrong count here would make the filters write past its end.
    if (mipCount != full) {
        // A 4x4 RGB8 image has 16 + 4 + 1 = 21 pixels in its chain, so bytes is 63 and level0 is
        // 48.
        size_t bytes = size_t(imagedetail::mipMappedSize64(width, height, 0, 0x7FFFFFFF, format));
        size_t level0 = size_t(imagedetail::mipMappedSize64(width, height, 0, 1, format));
        unsigned char *buffer;
        if (ownsPixels) {
            // The result must not go straight into pixels: when realloc fails it returns null and
            // leaves the old block allocated, and the image still has to point at it.
            buffer = static_cast<unsigned char *>(std::realloc(pixels, bytes));
        } else {
            // A caller's buffer cannot grow; level 0 moves into one of our own.
            buffer = static_cast<unsigned char *>(std::malloc(bytes));
            if (buffer)
                std::memcpy(buffer, pixels, level0);
        }
        if (!buffer)
            return fail(nullptr, "out of memory for a %dx%d mipmap chain", width, height);
        // A buffer that belonged to the caller is only let go here, not freed; it stays the
        // caller's to release.
        pixels = buffer;
        ownsPixels = true;
        mipCount = full;
    }
    int w = width, h = height;
    unsigned char *src = pixels;
    const int n = getBytesPerPixel(format);
    // Runs until both sides are 1, so 8x2 is followed by 4x1, 2x1 and 1x1. Levels lie back to
    // back, each dst starting where src ends.
    while (w > 1 || h > 1) {
        unsigned char *dst = src + size_t(w) * size_t(h) * size_t(n);
        switch (format) {
        case FORMAT_I8: boxFilter8<1>(src, w, h, dst); break;
        case FORMAT_RGB8: boxFilter8<3>(src, w, h, dst); break;
        case FORMAT_RGBA8: boxFilter8<4>(src, w, h, dst); break;
        case FORMAT_RGB565: boxFilter565(src, w, h, dst); break;
        // Only the float formats 4 to 6 get here, because the check at the top refuses anything
        // outside 1 to 7.
        default:
            boxFilterFloat(reinterpret_cast<const float *>(src), w, h, getChannelCount(format),
                           reinterpret_cast<float *>(dst));
            break;
        }
        // Must halve exactly as the box filters do, or the next src would be read with the wrong
        // row length.
        if (w > 1)
            w >>= 1;
        if (h > 1)
            h >>= 1;
        src = dst;
    }
    return true;
}

// Samples level 0 into a new buffer and swaps it in at the end, so a failure leaves the image as
// it was. The result has one level; an existing chain is dropped. A filter value other than
// nearest or bicubic selects bilinear.
bool Image::resize(int newWidth, int newHeight, int filter)
{
    if (format < FORMAT_I8 || format > FORMAT_RGBA8 || !pixels || width <= 0 || height <= 0)
        return false;
    if (newWidth <= 0 || newHeight <= 0 || newWidth > IMAGE_MAX_SIZE || newHeight > IMAGE_MAX_SIZE)
        return fail(nullptr, "cannot resize to %dx%d", newWidth, newHeight);
    const int n = getBytesPerPixel(format);
    unsigned char *buffer = static_cast<unsigned char *>(std::malloc(size_t(newWidth) * size_t(newHeight) * size_t(n)));
    if (!buffer)
        return fail(nullptr, "out of memory resizing to %dx%d", newWidth, newHeight);
    const int W = width, H = height;
    const size_t srcRow = size_t(W) * size_t(n);
    auto at = [&](int x, int y) { return pixels + size_t(y) * srcRow + size_t(x) * size_t(n); };
    unsigned char *o = buffer;

    if (filter == RESIZE_NEAREST) {
        for (int y = 0; y < newHeight; y++) {
            // The mapping truncates and pins the corners: shrinking 4 rows to 2 takes rows 0 and
            // 3.
            int sy = int(mapCoordinate(y, H, newHeight, 1));
            for (int x = 0; x < newWidth; x++, o += n)
                std::memcpy(o, at(int(mapCoordinate(x, W, newWidth, 1)), sy), size_t(n));
        }
    } else if (filter == RESIZE_BICUBIC) {
        // The cubic kernel reaches one sample before and two after its position, so coordinates
        // are clamped to repeat the edge pixels.
        auto clampX = [&](int x) { return x < 0 ? 0 : x >= W ? W - 1 : x; };
        auto clampY = [&](int y) { return y < 0 ? 0 : y >= H ? H - 1 : y; };
        for (int y = 0; y < newHeight; y++) {
            // Seven fractional bits, to match the 0..127 fraction that cubicInterpolate takes.
            int fy = int(mapCoordinate(y, H, newHeight, 128));
            int iy = fy >> 7, ty = fy & 127;
            for (int x = 0; x < newWidth; x++, o += n) {
                int fx = int(mapCoordinate(x, W, newWidth, 128));
                int ix = fx >> 7, tx = fx & 127;
                for (int c = 0; c < n; c++) {
                    int r[4];
                    // The filter is separable: four neighbouring rows are interpolated
                    // horizontally, then their results vertically. The row results stay unclamped
                    // so that overshoot is cut only once, at the end.
                    for (int k = 0; k < 4; k++) {
                        int sy = clampY(iy - 1 + k);
                        r[k] = cubicInterpolate(at(clampX(ix - 1), sy)[c], at(clampX(ix), sy)[c],
                                                at(clampX(ix + 1), sy)[c], at(clampX(ix + 2), sy)[c], tx);
                    }
                    if (iy == 0)
                        r[0] = r[1];
                    int v = cubicInterpolate(r[0], r[1], r[2], r[3], ty);
                    o[c] = (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
                }
            }
        }
    } else {
        // Bilinear, 8 fractional bits. The last target row steps back by
        // 1/256 so that it blends the last source row with the one above.
        // Neighbours past the last column or row carry no weight and are
        // not read.
        int *columns = static_cast<int *>(std::malloc(sizeof(int) * size_t(newWidth)));
        if (!columns) {
            std::free(buffer);
            return fail(nullptr, "out of memory resizing to %dx%d", newWidth, newHeight);
        }
        // The horizontal positions are the same for each target row, so they are worked out once.
        for (int x = 0; x < newWidth; x++)
            columns[x] = int(mapCoordinate(x, W, newWidth, 256));
        for (int y = 0; y < newHeight; y++) {
            int64_t fy = mapCoordinate(y, H, newHeight, 256);
            // With 4 source rows the last position 768 becomes 767, row 2 with fraction 255. The
            // test on fy leaves position 0 alone, which would otherwise turn negative for a
            // one-row source or target.
            if (y == newHeight - 1 && fy > 0)
                fy--;
            int iy = int(fy >> 8), ty = int(fy & 255);
            const unsigned char *row0 = pixels + size_t(iy) * srcRow;
            const unsigned char *row1 = iy + 1 < H ? row0 + srcRow : row0;
            for (int x = 0; x < newWidth; x++, o += n) {
                int ix = columns[x] >> 8, tx = columns[x] & 255;
                size_t i0 = size_t(ix) * size_t(n);
                size_t i1 = ix + 1 < W ? i0 + size_t(n) : i0;
                // The four weights sum to 65536, hence the shift by 16: tx = 64 and ty = 128 give
                // 24576, 8192, 24576 and 8192. The largest sum, 255 * 65536, fits in 32 bits.
                unsigned w00 = unsigned((256 - tx) * (256 - ty)), w10 = unsigned(tx * (256 - ty));
                unsigned w01 = unsigned((256 - tx) * ty), w11 = unsigned(tx * ty);
                for (int c = 0; c < n; c++)
                    o[c] = (unsigned char)((row0[i0 + c] * w00 + row0[i1 + c] * w10 + row1[i0 + c] * w01 +
                                            row1[i1 + c] * w11) >>
                                           16);
            }
        }
        std::free(columns);
    }
    // The old pixels may go only now that sampling is done. free also makes the image owning
    // again, which suits the malloc'ed buffer.
    free();
    pixels = buffer;
    width = newWidth;
    height = newHeight;
    mipCount = 1;
    return true;
}

bool Image::toGreyscale(bool rgbOrder, bool shrink)
{
    if ((format != FORMAT_RGB8 && format != FORMAT_RGBA8) || !pixels)
        return false;
    const int n = getBytesPerPixel(format);
    const int ir = rgbOrder ? 0 : 2, ib = rgbOrder ? 2 : 0;
    // Covers the pixels of the whole chain, so the levels stay contiguous after packing to one
    // byte each.
    const int count = getPixelCount(0, mipCount);
    // Pixel i is read before byte i is written, and i <= i * n: in place is safe.
    const unsigned char *p = pixels;
    // The weights sum to 256, so white stays 255 and equal channels keep their value; 128 rounds
    // to nearest.
    for (int i = 0; i < count; i++, p += n)
        pixels[i] = (unsigned char)((77 * p[ir] + 151 * p[1] + 28 * p[ib] + 128) >> 8);
    format = FORMAT_I8;
    // Only an owned block may be reallocated, and a size of 0 could free it. If shrinking fails,
    // the larger block is kept and the conversion still counts as done.
    if (shrink && ownsPixels && count > 0) {
        unsigned char *smaller = static_cast<unsigned char *>(std::realloc(pixels, size_t(count)));
        if (smaller)
            pixels = smaller;
    }
    return true;
}

// Takes slopes with a Sobel kernel and stores the unit normals as bytes. Each level is derived
// from its own heights, not by filtering the normals of the level above.
bool Image::toNormalMap(bool rgbOrder)
{
    if (format != FORMAT_I8 || !pixels || width <= 0 || height <= 0)
        return false;
    const int levels = mipCount > 0 ? mipCount : 1;
    size_t bytes = size_t(imagedetail::mipMappedSize64(width, height, 0, levels, FORMAT_RGB8));
    unsigned char *buffer = static_cast<unsigned char *>(std::malloc(bytes));
    if (!buffer)
        return fail(nullptr, "out of memory for a %dx%d normal map", width, height);
    const int ix = rgbOrder ? 0 : 2, iz = rgbOrder ? 2 : 0;
    const unsigned char *grey = pixels;
    unsigned char *out = buffer;
    for (int level = 0; level < levels; level++) {
        const int w = getWidth(level), h = getHeight(level);
        for (int y = 0; y < h; y++) {
            // Neighbours wrap round to the opposite edge, so the normals of a tiling height map
            // have no seam.
            const unsigned char *up = grey + size_t(y == 0 ? h - 1 : y - 1) * size_t(w);
            const unsigned char *mid = grey + size_t(y) * size_t(w);
            const unsigned char *down = grey + size_t(y == h - 1 ? 0 : y + 1) * size_t(w);
            for (int x = 0; x < w; x++, out += 3) {
                const int l = x == 0 ? w - 1 : x - 1, r = x == w - 1 ? 0 : x + 1;
                // Left minus right, so a surface rising to the right leans the normal towards
                // negative x.
                const int nx = 2 * (mid[l] - mid[r]) + (up[l] - up[r]) + (down[l] - down[r]);
                const int ny = 2 * (up[x] - down[x]) + (up[l] - down[l]) + (up[r] - down[r]);
                // The normal is (nx, ny, 256) before scaling; 65536 is 256 squared and keeps the
                // root's argument above zero. 1044480 is 255 * 4096, so k carries the reciprocal
                // length in fixed point.
                const int k = int(rsqrtFast(float(nx * nx + ny * ny + 65536)) * 1044480.0f);
                // Maps -1..1 to 0..255. Flat ground has k near 4080 and gives about 127, 127, 255;
                // nx = 256 with ny = 0 has k near 2885 and gives 217 for both x and z.
                out[ix] = (unsigned char)((k * nx + 1044480) >> 13);
                out[1] = (unsigned char)((k * ny + 1044480) >> 13);
                out[iz] = (unsigned char)((k + 4080) >> 5);
            }
        }
        grey += size_t(w) * size_t(h);
    }
    free();
    pixels = buffer;
    format = FORMAT_RGB8;
    mipCount = levels;
    return true;
}

// Copies the colours of each level and replaces the alpha, if there was one, with a constant per
// level that falls from 255 at level 0 to 0 at the last.
bool Image::alphaFromMipLevel()
{
    // Requiring two levels also keeps the divisor mipCount - 1 in the ramp from being zero.
    if ((format != FORMAT_RGB8 && format != FORMAT_RGBA8) || mipCount < 2 || !pixels)
        return false;
    size_t bytes = size_t(getMipMappedSize(0, mipCount, FORMAT_RGBA8));
    unsigned char *buffer = static_cast<unsigned char *>(std::malloc(bytes));
    if (!buffer)
        return fail(nullptr, "out of memory for a %dx%d mipmap chain", width, height);
    const int n = getBytesPerPixel(format);
    const unsigned char *p = pixels;
    unsigned char *o = buffer;
    for (int d = 0; d < mipCount; d++) {
        // Five levels get 255, 192, 128, 64 and 0; level 1, for instance, is 255 - int(63.75).
        const unsigned char alpha = (unsigned char)(255 - int(d * 255.0 / (mipCount - 1)));
        const int count = getPixelCount(d, 1);
        for (int i = 0; i < count; i++, p += n, o += 4) {
            o[0] = p[0];
            o[1] = p[1];
            o[2] = p[2];
            o[3] = alpha;
        }
    }
    // p reads from the old pixels until the loop ends, so they are released only here; sizes and
    // mipCount stay valid.
    free();
    pixels = buffer;
    format = FORMAT_RGBA8;
    return true;
}
