// Polygon, Material and MaterialTable: the convex textured polygons a level is
// made of and the lookup that gives each polygon its textures by name. Nothing
// here draws; MapPolygon (scene/MapPolygon.h) adds the lighting passes.
#pragma once

#include "core/Array.h"
#include "core/Math.h"
#include "core/String.h"

#include <cstdint>
#include <string>
#include <unordered_map>

typedef int TextureID; // index into the renderer's texture table, -1 for none

struct Material;

// One convex, planar, textured polygon. The texture coordinate of a point p on
// it is s = ((p - origin) . uAxis) * uScale, t = ((p - origin) . vAxis) * vScale.
class Polygon {
public:
    // vertexCount vertices, left uninitialised; zero flags, no material.
    explicit Polygon(int vertexCount);
    Polygon(const Polygon &) = delete;
    Polygon &operator=(const Polygon &) = delete;
    virtual ~Polygon();

    // A new object of the same class with vertexCount uninitialised vertices.
    virtual Polygon *create(int vertexCount) const;
    // Material, texture frame and flags (not the vertices, not the plane).
    virtual void copyAttributes(Polygon &target) const;

    void setFlag(uint32_t mask, bool on);
    // uScale = |u|, uAxis = u / |u| (likewise v). A zero vector gives a zero
    // axis and scale rather than a non-finite one.
    void setTextureFrame(const Vec3 &originPoint, const Vec3 &u, const Vec3 &v);
    // The plane through vertices 0, 1 and 2; needs count >= 3.
    void computePlane();
    // Puts point at index (0..count), moving the vertices from there up.
    void insertVertex(int index, const Vec3 &point);

    float textureS(const Vec3 &p) const { return dot(p - origin, uAxis) * uScale; }
    float textureT(const Vec3 &p) const { return dot(p - origin, vAxis) * vScale; }

    Vec3 *vertices; // owned, exactly count entries
    int count;
    Plane plane;
    Vec3 origin;
    Vec3 uAxis;
    Vec3 vAxis;
    float uScale;
    float vScale;
    uint32_t flags;     // bits 1, 2, 4, 16 from the T3D flags, plus the material's
    Material *material; // owned by the MaterialTable
};

// The textures of one surface kind; the demo uses slot 0 = base colour,
// 1 = bump (normal map), 2 = gloss.
struct Material {
    enum { MAX_TEXTURES = 16 };
    TextureID textures[MAX_TEXTURES];
    int count;
};

// One name of a MaterialTable: the material it owns, the base texture's size
// the texture axes are scaled by, and the flags its polygons get.
struct MaterialEntry {
    MaterialEntry(const char *entryName, int entryWidth, int entryHeight, Material *entryMaterial,
                  uint32_t entryFlags);
    MaterialEntry(const MaterialEntry &) = delete;
    MaterialEntry &operator=(const MaterialEntry &) = delete;
    ~MaterialEntry();

    String name;
    Material *material; // owned
    int width;          // texels, scales the texture axes
    int height;
    uint32_t flags; // ORed into the flags of every polygon using the entry
};

// Materials by texture name, in insertion order.
class MaterialTable {
public:
    MaterialTable() = default;
    MaterialTable(const MaterialTable &) = delete;
    MaterialTable &operator=(const MaterialTable &) = delete;
    ~MaterialTable();

    // Takes ownership of material.
    void add(const char *name, int width, int height, Material *material, uint32_t flags);
    // The first entry whose name matches (ASCII case-insensitive): writes its
    // values and returns true. No match: writes the first entry's values and
    // returns false. A null name matches no entry. An empty table writes
    // size 0, no material and no flags.
    bool find(const char *name, int &width, int &height, Material *&material,
              uint32_t &flags) const;
    void clear();
    // Clears this table and takes every entry of other, which is left empty.
    // The materials keep their addresses: polygons pointing at them stay valid.
    void moveFrom(MaterialTable &other);
    unsigned getCount() const { return entries.getCount(); }

private:
    Array<MaterialEntry *> entries;
    // Position in entries of the first entry of each case-folded name.
    std::unordered_map<std::string, unsigned> byName;
};
