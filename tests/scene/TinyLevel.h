// A tiny hand-written level for the tests of a user's own level: a closed
// room 512 x 512 x 256 (file units, z up) whose faces look inwards, a
// PlayerStart, two Light actors and two materials: the floor's
// "Pkg.Floor.Stone" is found (Textures/Stone.png, 64 x 32, pure green, with
// Stone_gloss.png beside it, no bump), the walls' and ceiling's
// "Missing.Wall" is found nowhere.
#pragma once

#include "image/Image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace tinylevel {

// File coordinates of the PlayerStart, and its yaw (a quarter turn: +Y).
const float startX = 0, startY = -128, startZ = 100;
const int startYaw = 16384;

inline bool writePicture(const std::string &file, int width, int height, unsigned char r,
                         unsigned char g, unsigned char b)
{
    unsigned char *pixels = static_cast<unsigned char *>(std::malloc(size_t(width) * height * 3));
    for (int i = 0; i < width * height; i++) {
        pixels[i * 3] = r;
        pixels[i * 3 + 1] = g;
        pixels[i * 3 + 2] = b;
    }
    Image image;
    image.setPixels(pixels, width, height, FORMAT_RGB8, true, false);
    // Renamed into place whole: see write.
    const std::string scratch = file + "." + std::to_string(getpid());
    if (!image.savePNG(scratch.c_str(), true))
        return false;
    std::filesystem::rename(scratch, file);
    return true;
}

// One face of the room: centre c, inward normal n = a x b, half sizes ha, hb.
// The reader reverses the vertices, so they are written clockwise round n.
inline std::string face(const char *texture, const float c[3], const float a[3], const float b[3],
                        float ha, float hb)
{
    std::string text = std::string("Begin Polygon Texture=") + texture +
                       "\n"
                       "Origin +00000.000000,+00000.000000,+00000.000000\n";
    char line[160];
    std::snprintf(line, sizeof line, "TextureU %+f,%+f,%+f\nTextureV %+f,%+f,%+f\n", a[0], a[1],
                  a[2], b[0], b[1], b[2]);
    text += line;
    const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (const auto &k : corners) {
        float p[3];
        for (int i = 0; i < 3; i++)
            p[i] = c[i] + k[0] * ha * a[i] + k[1] * hb * b[i];
        std::snprintf(line, sizeof line, "Vertex %+f,%+f,%+f\n", p[0], p[1], p[2]);
        text += line;
    }
    return text + "End Polygon\n";
}

// Writes folder/tiny.t3d and folder/Textures; returns the map's path.
inline std::string write(const std::string &folder)
{
    std::filesystem::create_directories(folder + "/Textures");
    writePicture(folder + "/Textures/Stone.png", 64, 32, 0, 255, 0);
    writePicture(folder + "/Textures/Stone_gloss.png", 8, 8, 255, 255, 255);
    std::string text = "Begin Map\n"
                       "Begin Actor Class=PlayerStart Name=PlayerStart0\n";
    char line[160];
    std::snprintf(line, sizeof line, "Location=(X=%f,Y=%f,Z=%f)\nRotation=(Yaw=%d)\n", startX,
                  startY, startZ, startYaw);
    text += line;
    text += "End Actor\n"
            "Begin Actor Class=Light Name=Light0\n"
            "Location=(X=100,Y=50,Z=200)\nLightBrightness=100\n"
            "End Actor\n"
            "Begin Actor Class=Light Name=Light1\n"
            "Location=(X=-100,Y=150,Z=50)\nLightBrightness=200\nLightHue=170\n"
            "LightSaturation=0\n"
            "End Actor\n"
            "Begin Actor Class=Brush Name=Room\n"
            "Begin Brush Name=Model0\nBegin PolyList\n";
    struct Face {
        const char *texture;
        float c[3], a[3], b[3], ha, hb;
    } faces[] = {
        {"Pkg.Floor.Stone", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 256, 256},
        {"Missing.Wall", {0, 0, 256}, {0, 1, 0}, {1, 0, 0}, 256, 256},
        {"Missing.Wall", {-256, 0, 128}, {0, 1, 0}, {0, 0, 1}, 256, 128},
        {"Missing.Wall", {256, 0, 128}, {0, 0, 1}, {0, 1, 0}, 128, 256},
        {"Missing.Wall", {0, -256, 128}, {0, 0, 1}, {1, 0, 0}, 128, 256},
        {"Missing.Wall", {0, 256, 128}, {1, 0, 0}, {0, 0, 1}, 256, 128},
    };
    for (const Face &f : faces)
        text += face(f.texture, f.c, f.a, f.b, f.ha, f.hb);
    text += "End PolyList\nEnd Brush\nEnd Actor\nEnd Map\n";
    // Tests in other processes read the same level while this one writes it:
    // a whole file is renamed into place (the pictures too), so no reader sees
    // one cut short.
    const std::string path = folder + "/tiny.t3d";
    const std::string scratch = path + "." + std::to_string(getpid());
    std::ofstream(scratch, std::ios::trunc) << text;
    std::filesystem::rename(scratch, path);
    return path;
}

} // namespace tinylevel
