// makeicon: writes the desktop entry's icon at each size asked for, as
// SIZE.png (RGBA, transparent around the picture): a sphere lit per pixel
// by a warm and a cold light, as the demo lights its level, on a dark disc.
// Each pixel averages 4 x 4 samples, so the small sizes keep smooth edges.
//
// Usage: makeicon OUTPUT_FOLDER SIZE...   (SIZE 8..1024)
#include "image/Image.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int SAMPLES = 4; // per axis, per pixel

struct Light {
    float direction[3]; // towards the light, unit length
    float colour[3];
};

const Light lights[] = {
    {{-0.55f, 0.62f, 0.56f}, {1.00f, 0.62f, 0.25f}},
    {{0.70f, -0.20f, 0.69f}, {0.30f, 0.55f, 1.00f}},
};
const float AMBIENT = 0.06f;
const float SHININESS = 24.0f;

struct Sample {
    float rgb[3];
    float alpha;
};

// One sample at (x, y) in -1..1 with y up: the sphere of radius 0.72 in front
// of a dark disc of radius 0.96, transparent outside the disc.
Sample shade(float x, float y)
{
    Sample s = {{0, 0, 0}, 0};
    const float r2 = x * x + y * y;
    const float sphere = 0.72f;
    if (r2 > 0.96f * 0.96f)
        return s;
    s.alpha = 1;
    if (r2 > sphere * sphere) {
        // The disc: a faint glow of both lights near the sphere.
        const float glow = std::exp(-8.0f * (std::sqrt(r2) - sphere));
        for (int c = 0; c < 3; c++)
            s.rgb[c] = 0.08f + 0.25f * glow * (lights[0].colour[c] + lights[1].colour[c]) * 0.5f;
        return s;
    }
    const float n[3] = {x / sphere, y / sphere, std::sqrt(1 - r2 / (sphere * sphere))};
    for (int c = 0; c < 3; c++)
        s.rgb[c] = AMBIENT;
    for (const Light &light : lights) {
        const float *l = light.direction;
        const float diffuse = std::fmax(0.0f, n[0] * l[0] + n[1] * l[1] + n[2] * l[2]);
        // Reflection of the light about the normal, against the viewer (0, 0, 1).
        const float d = 2 * (n[0] * l[0] + n[1] * l[1] + n[2] * l[2]);
        const float reflectedZ = d * n[2] - l[2];
        const float specular = diffuse > 0 ? std::pow(std::fmax(0.0f, reflectedZ), SHININESS) : 0;
        for (int c = 0; c < 3; c++)
            s.rgb[c] += 0.85f * diffuse * light.colour[c] + 0.6f * specular;
    }
    return s;
}

unsigned char toByte(float v)
{
    return static_cast<unsigned char>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f));
}

bool writeIcon(const std::string &folder, int size)
{
    std::vector<unsigned char> pixels(size_t(size) * size * 4);
    for (int py = 0; py < size; py++) {
        for (int px = 0; px < size; px++) {
            float rgb[3] = {0, 0, 0}, alpha = 0;
            for (int sy = 0; sy < SAMPLES; sy++) {
                for (int sx = 0; sx < SAMPLES; sx++) {
                    const float x = ((px + (sx + 0.5f) / SAMPLES) / size) * 2 - 1;
                    const float y = 1 - ((py + (sy + 0.5f) / SAMPLES) / size) * 2;
                    const Sample s = shade(x, y);
                    // Colours weighted by coverage, so the edge does not darken.
                    for (int c = 0; c < 3; c++)
                        rgb[c] += s.rgb[c] * s.alpha;
                    alpha += s.alpha;
                }
            }
            unsigned char *out = &pixels[(size_t(py) * size + px) * 4];
            for (int c = 0; c < 3; c++)
                out[c] = toByte(alpha > 0 ? rgb[c] / alpha : 0);
            out[3] = toByte(alpha / (SAMPLES * SAMPLES));
        }
    }
    Image image;
    image.setPixels(pixels.data(), size, size, FORMAT_RGBA8, false, false);
    const std::string path = folder + "/" + std::to_string(size) + ".png";
    if (!image.savePNG(path.c_str(), true)) {
        std::fprintf(stderr, "makeicon: %s\n", Image::getLastError());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: makeicon OUTPUT_FOLDER SIZE...\n");
        return 2;
    }
    for (int i = 2; i < argc; i++) {
        char *end = nullptr;
        errno = 0;
        const long size = std::strtol(argv[i], &end, 10);
        if (errno != 0 || end == argv[i] || *end != '\0' || size < 8 || size > 1024) {
            std::fprintf(stderr, "makeicon: size '%s': not a whole number from 8 to 1024\n",
                         argv[i]);
            return 2;
        }
        if (!writeIcon(argv[1], int(size)))
            return 1;
    }
    return 0;
}
