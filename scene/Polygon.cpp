// Polygon, Material and MaterialTable.
#include "scene/Polygon.h"

#include "core/Ascii.h"

// Manages the vertex storage of polygons and the name lookup that hands out materials. A polygon
// starts with unfilled vertices, which must be set before computePlane reads the first three. The
// table keeps an owning array of entries and a map from folded name to array position, so add,
// clear and moveFrom change both together.
Polygon::Polygon(int vertexCount)
    : vertices(vertexCount > 0 ? new Vec3[vertexCount] : nullptr),
      count(vertexCount > 0 ? vertexCount : 0), plane(), origin(0.0f, 0.0f, 0.0f),
      uAxis(0.0f, 0.0f, 0.0f), vAxis(0.0f, 0.0f, 0.0f), uScale(0.0f), vScale(0.0f), flags(0),
      material(nullptr)
{
}

Polygon::~Polygon()
{
    delete[] vertices;
}

Polygon *Polygon::create(int vertexCount) const
{
    return new Polygon(vertexCount);
}

void Polygon::copyAttributes(Polygon &target) const
{
    target.material = material;
    target.uAxis = uAxis;
    target.vAxis = vAxis;
    target.uScale = uScale;
    target.vScale = vScale;
    target.origin = origin;
    target.flags = flags;
}

void Polygon::setFlag(uint32_t mask, bool on)
{
    if (on)
        flags |= mask;
    else
        flags &= ~mask;
}

// Splitting u into length and direction loses nothing: u = (0, 0, 2) gives scale 2 and axis (0, 0,
// 1), which textureS multiplies back together.
void Polygon::setTextureFrame(const Vec3 &originPoint, const Vec3 &u, const Vec3 &v)
{
    origin = originPoint;
    uScale = length(u);
    vScale = length(v);
    uAxis = uScale > 0.0f ? u / uScale : Vec3(0.0f, 0.0f, 0.0f);
    vAxis = vScale > 0.0f ? v / vScale : Vec3(0.0f, 0.0f, 0.0f);
}

void Polygon::computePlane()
{
    plane.fromPoints(vertices[0], vertices[1], vertices[2]);
}

// An index equal to count appends; one outside 0..count changes nothing. The plane is not
// recomputed.
void Polygon::insertVertex(int index, const Vec3 &point)
{
    if (index < 0 || index > count)
        return;
    Vec3 *grown = new Vec3[count + 1];
    for (int i = 0; i < index; i++)
        grown[i] = vertices[i];
    grown[index] = point;
    for (int i = index; i < count; i++)
        grown[i + 1] = vertices[i];
    // Freed only after the copies, since point may refer to one of these vertices.
    delete[] vertices;
    vertices = grown;
    count++;
}

MaterialEntry::MaterialEntry(const char *entryName, int entryWidth, int entryHeight,
                             Material *entryMaterial, uint32_t entryFlags)
    : material(entryMaterial), width(entryWidth), height(entryHeight), flags(entryFlags)
{
    name.assign(entryName ? entryName : "");
}

MaterialEntry::~MaterialEntry()
{
    delete material;
}

MaterialTable::~MaterialTable()
{
    clear();
}

void MaterialTable::add(const char *name, int width, int height, Material *material, uint32_t flags)
{
    // Must run before entries.add, while the count is still the new entry's position. emplace
    // leaves an existing key alone, so a duplicate name keeps resolving to its first entry.
    byName.emplace(foldedAscii(name ? name : ""), entries.getCount());
    entries.add(new MaterialEntry(name, width, height, material, flags));
}

bool MaterialTable::find(const char *name, int &width, int &height, Material *&material,
                         uint32_t &flags) const
{
    if (entries.getCount() == 0) {
        width = height = 0;
        material = nullptr;
        flags = 0;
        return false;
    }
    const auto entry = name ? byName.find(foldedAscii(name)) : byName.end();
    const bool matched = entry != byName.end();
    const MaterialEntry *found = entries[matched ? entry->second : 0];
    width = found->width;
    height = found->height;
    material = found->material;
    flags = found->flags;
    return matched;
}

void MaterialTable::clear()
{
    // Deleting an entry also deletes its material, so polygons still pointing at it are left
    // dangling.
    for (unsigned i = 0; i < entries.getCount(); i++)
        delete entries[i];
    entries.reset();
    byName.clear();
}

void MaterialTable::moveFrom(MaterialTable &other)
{
    if (&other == this)
        return;
    clear();
    for (unsigned i = 0; i < other.entries.getCount(); i++)
        entries.add(other.entries[i]);
    // The positions stay right because the entries were appended in order to an emptied array.
    byName.swap(other.byName);
    // Drops the pointers without deleting them, as this table now owns the entries; other.clear()
    // would free them.
    other.entries.reset();
    other.byName.clear();
}
