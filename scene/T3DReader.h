// T3DReader: reads the polygons of brush actors from a T3D text map (vertices,
// texture frame, texture name, flags) and converts them into scene coordinates
// (file x, y, z -> scene x, z, -y). Everything else in the file is skipped.
#pragma once

#include "core/Array.h"
#include "core/Math.h"
#include "core/Tokenizer.h"
#include "scene/Polygon.h"

#include <string>
#include <vector>

// Creates the polygon objects, so the application can use its own subclass;
// the new polygon has vertexCount vertices and belongs to the caller.
typedef Polygon *(*PolygonFactory)(int vertexCount);
// Decides from a polygon's T3D flags whether it is taken.
typedef bool (*PolygonFlagFilter)(int flags);

struct MapBrushes;

// Asked by the reader for a texture name its material table does not hold:
// adds an entry for the name to that table (with the textures found, or a
// stand-in) and returns true, so that the lookup is made once per name.
class MaterialSource {
public:
    virtual ~MaterialSource() = default;
    virtual bool addMaterial(const char *name) = 0;
};

// A light actor (class Light, or any class whose name ends in Light): its
// position in scene coordinates and its colour, radius and type values as
// the file gives them (the defaults where it gives none).
struct MapLight {
    Vec3 position;
    float brightness;     // LightBrightness, 64 unless given
    float hue;            // LightHue 0..255, 0 unless given
    float saturation;     // LightSaturation 0..255 (255 is white), 255 unless given
    float radius = 64.0f; // LightRadius, 64 unless given
    bool off = false;     // LightType=LT_None
};

// What the reader learns of a level besides its polygons: the first
// PlayerStart actor and every light actor.
struct MapActors {
    MapActors() = default;
    MapActors(const MapActors &) = delete;
    MapActors &operator=(const MapActors &) = delete;

    bool hasPlayerStart = false;
    Vec3 playerStart{0.0f, 0.0f, 0.0f}; // scene coordinates
    float startYaw = 0.0f;              // radians, the file's Rotation (65536 a turn)
    float startPitch = 0.0f;
    Array<MapLight> lights;
    // One line per value of these actors that was refused (not a finite
    // number), naming the actor; the default was taken in its place.
    std::vector<std::string> warnings;
};

// The nearest integer when value lies closer to it than tolerance, else value.
float snapToInteger(float value, float tolerance);

class T3DReader : public Tokenizer {
public:
    // Appends the taken polygons to polygons in the order their blocks end;
    // texture names are looked up in materials; translation is added to the
    // vertices and texture origins after the coordinate conversion. A missing
    // file reads as an empty one: the result is always true. A null factory
    // creates plain Polygons; a null filter takes every polygon.
    bool read(const char *path, Array<Polygon *> &polygons, const MaterialTable &materials,
              PolygonFactory createPolygon, PolygonFlagFilter acceptFlags, const Vec3 &translation);

    // As read, on the text the tokenizer already holds (setString or loadFile).
    bool readText(Array<Polygon *> &polygons, const MaterialTable &materials,
                  PolygonFactory createPolygon, PolygonFlagFilter acceptFlags,
                  const Vec3 &translation);

    // As readText, also collecting the PlayerStart and Light actors into
    // actors (when not null) and asking source (when not null) for every
    // texture name the table does not hold.
    bool readText(Array<Polygon *> &polygons, const MaterialTable &materials,
                  PolygonFactory createPolygon, PolygonFlagFilter acceptFlags,
                  const Vec3 &translation, MapActors *actors, MaterialSource *source);

    // Reads every actor that holds polygons, with its placement and CSG
    // values and its polygons whole and unfiltered in the file's coordinates,
    // into brushes (for the level builder, scene/LevelBuilder.h); actors and
    // source as for readText. Works on the text the tokenizer holds.
    bool readBrushes(MapBrushes &brushes, const MaterialTable &materials, MapActors *actors,
                     MaterialSource *source);

    // Whether the text the tokenizer holds opens any block of a map (Map,
    // Actor, Brush, PolyList, Polygon): false for a text that is no T3D map
    // at all. Rewinds the tokenizer.
    bool opensMapBlocks();
};
