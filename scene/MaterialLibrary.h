// MaterialLibrary: the materials of a user's level, found by texture name in
// texture folders (the Textures folder beside the map, then the bundled one).
// A name "Pkg.Group.Name" is looked for as "Name", then as the whole dotted
// name, in each folder in order, file names compared without letter case, in
// any of the image formats the image library reads. NAME is the base texture,
// NAME_bump an optional height map (made into a normal map), NAME_gloss an
// optional gloss map, kept in the base texture's alpha; without them a flat
// normal map and a mid-grey gloss stand in. A name found nowhere gets a
// checker texture and is listed.
#pragma once

#include "core/Array.h"
#include "scene/Polygon.h"
#include "scene/T3DReader.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class Image;
class Renderer;

// The material slots the lighting passes read.
enum {
    MATERIAL_BASE = 0,   // base colour, the gloss in its alpha
    MATERIAL_NORMAL = 1, // normal map
    MATERIAL_SLOTS = 2,
};

// The gloss of a surface without a gloss map: half glossy.
const unsigned char DEFAULT_GLOSS = 128;

// The base colour with the gloss in its alpha, an RGBA8 image of base's
// size and levels, so the lighting program reads both with one fetch. Both
// come with their mipmap chains; gloss's first channel is taken level by
// level when its size and chain match base's (the very texels a texture of
// its own would give), else from its level 0 resized to base's size. A null
// gloss gives DEFAULT_GLOSS. Takes ownership of both. Null, with error set
// to the reason, when base's format has no 8-bit colour (float pictures) or
// memory runs out.
Image *withGlossInAlpha(Image *base, Image *gloss, std::string &error);
// The same from files, loaded with their whole chains (glossFile may be
// null). Null, with error set to "file: reason", when one cannot be read.
Image *loadGlossyImage(const char *baseFile, const char *glossFile, bool rgbOrder,
                       std::string &error);

// The image files of a list of texture folders, each folder listed once, on
// its first lookup. Knows nothing of the renderer, so tools find textures as
// the demo does.
class TextureFiles {
public:
    explicit TextureFiles(std::vector<std::string> folderPaths);

    size_t folderCount() const { return folders.size(); }
    // The file of stem (any letter case, any image format, the formats in
    // the order of preference) in folder f, or "".
    std::string find(size_t f, const std::string &stem);
    // The stems a texture name is looked for as, in order: its last dotted
    // part ("Pkg.Group.Stone" -> "Stone"), then the whole name.
    static std::vector<std::string> stemsOf(const std::string &name);
    // The base texture file of name, the first folder first, or "".
    std::string findTexture(const std::string &name);

    // Files of the folders listed so far that are symbolic links leading out
    // of their folder, as "file: reason"; they are never found. Taken once.
    std::vector<std::string> takeRefusedLinks();

private:
    struct Folder {
        std::string path;
        bool listed = false;
        // The preferred image file of each case-folded stem in it.
        std::unordered_map<std::string, std::string> byStem;
    };
    void list(Folder &folder);
    std::vector<Folder> folders;
    std::vector<std::string> refusedLinks;
};

// How a texture found nowhere is shown: a mid-grey grid faintly tinted by
// the name, so that a level without its textures can still be read, or a
// magenta checker that no one overlooks. The MissingTexture setting names
// one ("grid", the default, or "checker").
enum MissingTextureStyle { MISSING_GRID, MISSING_CHECKER };
extern const char *const missingTextureSetting; // "MissingTexture"
MissingTextureStyle storedMissingTextureStyle();
const char *missingTextureStyleName(MissingTextureStyle style);

class MaterialLibrary : public MaterialSource {
public:
    // Adds materials to table and the textures it creates to textures (the
    // caller removes them from the renderer with the level).
    MaterialLibrary(Renderer &renderer, MaterialTable &table, Array<TextureID> &textures,
                    std::vector<std::string> folders);

    // Always adds an entry for name: its textures, or the stand-in of
    // missingStyle.
    bool addMaterial(const char *name) override;
    MissingTextureStyle missingStyle = MISSING_GRID;

    // The names found in no folder, each once, in the order first met.
    const std::vector<std::string> &missingNames() const { return missing; }
    // Texture files found but not read, as "file: reason" (shown as missing).
    const std::vector<std::string> &unreadableFiles() const { return unreadable; }

    // Bounds the textures this library loads: bytes of texture memory in all
    // (each file counted from the size its header declares, before it is
    // decoded, as the RGBA8 chain it becomes), and largestSide, the driver's
    // largest texture (0: none). A texture beyond either is named and drawn
    // as missing (a gloss or bump map beyond them is left out). Without a
    // call there is no bound.
    void setTextureBudget(uint64_t bytes, int largestSide);
    // The texture memory a w x h picture takes once loaded: resized to powers
    // of two, RGBA8, with its mipmap chain.
    static uint64_t textureBytes(int width, int height);

    // The folder list of a map: the Textures folder beside it, then the
    // bundled "../Textures" (relative to the working directory).
    static std::vector<std::string> foldersForMap(const char *mapPath);

    enum { CHECKER_SIZE = 256, CHECKER_SQUARE = 32, GRID_SIZE = 64, GRID_SQUARE = 16 };

private:
    TextureID addOwned(TextureID texture);
    // Whether file fits the budget and the driver; counts it when it does,
    // else names it in unreadable. A file whose header cannot be read
    // passes: its reader says what is wrong with it.
    bool takeFromBudget(const std::string &file);
    // The shared stand-ins, made on first use.
    TextureID flatNormalMap();
    TextureID checker();
    // The grid for one name (its tint is the name's).
    TextureID grid(const std::string &name);

    Renderer &renderer;
    MaterialTable &table;
    Array<TextureID> &textures;
    TextureFiles files;
    std::vector<std::string> missing;
    std::vector<std::string> unreadable;
    TextureID flatNormal = -1, checkerTexture = -1;
    uint64_t budget = UINT64_MAX, budgetUsed = 0;
    int largestSide = 0;
};
