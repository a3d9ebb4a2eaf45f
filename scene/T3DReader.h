// T3DReader: reads the polygons of brush actors from a T3D text map (vertices,
// texture frame, texture name, flags) and converts them into scene coordinates
// (file x, y, z -> scene x, z, -y). Everything else in the file is skipped.
#pragma once

#include "core/Array.h"
#include "core/Math.h"
#include "core/Tokenizer.h"
#include "scene/Polygon.h"

// Creates the polygon objects, so the application can use its own subclass;
// the new polygon has vertexCount vertices and belongs to the caller.
typedef Polygon *(*PolygonFactory)(int vertexCount);
// Decides from a polygon's T3D flags whether it is taken.
typedef bool (*PolygonFlagFilter)(int flags);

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
};
