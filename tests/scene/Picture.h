// A screenshot's RGB8 pixels for the demo's picture tests: loaded and saved
// as PNG, read per pixel, averaged around a point and box-filtered down.
#pragma once

#include "core/Math.h"
#include "image/Image.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    bool load(const std::string &file)
    {
        Image image;
        if (!image.loadImage(file.c_str(), true, MIPMAPS_NONE) || image.format != FORMAT_RGB8)
            return false;
        width = image.width;
        height = image.height;
        const unsigned char *pixels = image.getPixels(0);
        rgb.assign(pixels, pixels + size_t(width) * size_t(height) * 3);
        return true;
    }
    bool save(const std::string &file) const
    {
        Image image;
        unsigned char *pixels = static_cast<unsigned char *>(std::malloc(rgb.size()));
        std::copy(rgb.begin(), rgb.end(), pixels);
        image.setPixels(pixels, width, height, FORMAT_RGB8, true, false);
        return image.savePNG(file.c_str(), true);
    }
    const unsigned char *at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    // Mean colour of the (2r+1)^2 pixels around (x, y) that lie in the picture.
    Vec3 mean(int x, int y, int r) const
    {
        Vec3 sum(0, 0, 0);
        int n = 0;
        for (int j = y - r; j <= y + r; j++)
            for (int i = x - r; i <= x + r; i++)
                if (inside(i, j)) {
                    const unsigned char *p = at(i, j);
                    sum += Vec3(p[0], p[1], p[2]);
                    n++;
                }
        return n ? sum / float(n) : sum;
    }

    Picture shrunk(int factor) const
    {
        Picture small;
        small.width = width / factor;
        small.height = height / factor;
        small.rgb.resize(size_t(small.width) * size_t(small.height) * 3);
        for (int y = 0; y < small.height; y++)
            for (int x = 0; x < small.width; x++)
                for (int c = 0; c < 3; c++) {
                    int sum = 0;
                    for (int j = 0; j < factor; j++)
                        for (int i = 0; i < factor; i++)
                            sum += at(x * factor + i, y * factor + j)[c];
                    small.rgb[(size_t(y) * small.width + x) * 3 + c] =
                        (unsigned char)((sum + factor * factor / 2) / (factor * factor));
                }
        return small;
    }
};

// Picture coordinates (x right, y down) in a width x height picture of a
// scene point seen through modelview and projection; false when its clip w
// (its depth in front of the eye) is nearest or less.
inline bool projectToPicture(const Mat4 &projection, const Mat4 &modelview, const Vec3 &p,
                             int width, int height, float nearest, float &x, float &y)
{
    float eye[4], clip[4];
    for (int r = 0; r < 4; r++)
        eye[r] = modelview.m[r] * p.x + modelview.m[4 + r] * p.y + modelview.m[8 + r] * p.z +
                 modelview.m[12 + r];
    for (int r = 0; r < 4; r++)
        clip[r] = projection.m[r] * eye[0] + projection.m[4 + r] * eye[1] +
                  projection.m[8 + r] * eye[2] + projection.m[12 + r] * eye[3];
    if (clip[3] <= nearest)
        return false;
    x = (clip[0] / clip[3] + 1) * 0.5f * float(width);
    y = (1 - clip[1] / clip[3]) * 0.5f * float(height);
    return true;
}
