// Test levels written as T3D text in scene coordinates: faces of the
// bundled wall material, and boxes made of them.
#pragma once

#include "core/Math.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <utility>

// The T3D text of one face: scene corners counter-clockwise seen from the
// side the normal points to, written in file coordinates (x, -z, y) and in
// reverse order, as the reader reverses them; a texel per unit.
inline void writeFace(std::ostream &out, Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Vec3 &normal)
{
    if (dot(cross(b - a, c - a), normal) < 0)
        std::swap(b, d);
    const Vec3 u = std::fabs(normal.y) > 0.5f ? Vec3(1, 0, 0) : cross(normal, Vec3(0, 1, 0));
    const Vec3 v = cross(normal, u);
    auto vector = [&](const char *keyword, const Vec3 &p) {
        char text[128];
        std::snprintf(text, sizeof text, "        %-8s %+.6f,%+.6f,%+.6f\n", keyword, double(p.x),
                      double(0.0f - p.z), double(p.y));
        out << text;
    };
    out << "    Begin Polygon Texture=Demwall\n";
    vector("Origin", Vec3(0, 0, 0));
    vector("Normal", normal);
    vector("TextureU", u);
    vector("TextureV", v);
    for (const Vec3 &p : {d, c, b, a})
        vector("Vertex", p);
    out << "    End Polygon\n";
}

// The faces of the box [low, high]: facing inwards (a room, open at the top
// without its ceiling) or outwards (a pillar).
inline void writeBox(std::ostream &out, const Vec3 &l, const Vec3 &h, bool inwards,
                     bool ceiling = true)
{
    const float s = inwards ? 1.0f : -1.0f;
    writeFace(out, {l.x, l.y, l.z}, {l.x, h.y, l.z}, {l.x, h.y, h.z}, {l.x, l.y, h.z}, {s, 0, 0});
    writeFace(out, {h.x, l.y, l.z}, {h.x, h.y, l.z}, {h.x, h.y, h.z}, {h.x, l.y, h.z}, {-s, 0, 0});
    writeFace(out, {l.x, l.y, l.z}, {h.x, l.y, l.z}, {h.x, h.y, l.z}, {l.x, h.y, l.z}, {0, 0, s});
    writeFace(out, {l.x, l.y, h.z}, {h.x, l.y, h.z}, {h.x, h.y, h.z}, {l.x, h.y, h.z}, {0, 0, -s});
    writeFace(out, {l.x, l.y, l.z}, {h.x, l.y, l.z}, {h.x, l.y, h.z}, {l.x, l.y, h.z}, {0, s, 0});
    if (ceiling)
        writeFace(out, {l.x, h.y, l.z}, {h.x, h.y, l.z}, {h.x, h.y, h.z}, {l.x, h.y, h.z},
                  {0, -s, 0});
}
