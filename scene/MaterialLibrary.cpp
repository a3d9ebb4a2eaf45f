// MaterialLibrary: texture lookup by name. Each folder is listed once, on
// its first lookup, into an index by case-folded stem: a level of thousands
// of texture names costs two directory reads and a hash look-up per name,
// suffix and folder, not a file probe or a scan of the listing.
#include "scene/MaterialLibrary.h"

#include "image/Image.h"
#include "platform/Filesystem.h"
#include "platform/Settings.h"
#include "renderer/Renderer.h"
#include "core/Ascii.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// The extensions the image library reads, in the order they are preferred
// when one folder holds the same name in several formats.
const char *const imageExtensions[] = {".dds", ".png", ".jpg", ".jpeg", ".tga", ".bmp", ".pcx"};

// The stem of file when its extension is an image format, else "".
std::string imageStem(const std::string &file)
{
    // The strict size test rejects a file that is nothing but an extension: ".png" yields "",
    // while "Brick.PNG" yields "Brick".
    for (const char *extension : imageExtensions) {
        size_t n = std::strlen(extension);
        if (file.size() > n && equalsIgnoringCase(file.c_str() + file.size() - n, extension))
            return file.substr(0, file.size() - n);
    }
    return std::string();
}

// The rank of file's extension in imageExtensions.
int extensionRank(const std::string &file)
{
    // A lower rank is preferred, so ".dds" (0) beats ".png" (1). Files that imageStem accepts get
    // a rank of 0 or more, since both walk the same table with the same test.
    for (int i = 0; i < int(sizeof imageExtensions / sizeof *imageExtensions); i++) {
        size_t n = std::strlen(imageExtensions[i]);
        if (file.size() > n &&
            equalsIgnoringCase(file.c_str() + file.size() - n, imageExtensions[i]))
            return i;
    }
    return -1;
}

// A new size x size image of format filled by pixel(x, y, texel).
template <typename Fill>
Image *makeImage(int size, int format, int bytesPerPixel, Fill fill)
{
    unsigned char *pixels =
        static_cast<unsigned char *>(std::malloc(size_t(size) * size * bytesPerPixel));
    if (!pixels)
        return nullptr;
    // Rows are packed without padding, so texel (x, y) starts at (y * size + x) * bytesPerPixel.
    // fill must write all of its bytes, because malloc leaves the block uninitialised.
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            fill(x, y, pixels + (size_t(y) * size + x) * bytesPerPixel);
    Image *image = new Image();
    image->setPixels(pixels, size, size, format, true, false);
    image->createMipMaps();
    return image;
}

// The 8-bit colour of every level of image, in place: DXT decoded, 5-6-5
// widened by repeating its top bits, as the driver widens it. False for
// formats without one.
bool toByteColour(Image &image)
{
    // Decompression comes first so that the format tests below see the decoded format rather than
    // a DXT one.
    if (!image.decompress())
        return false;
    if (image.format == FORMAT_I8 || image.format == FORMAT_RGB8 || image.format == FORMAT_RGBA8)
        return true;
    if (image.format != FORMAT_RGB565)
        return false;
    // A mipCount of 0 still means one picture, the base level.
    const int levels = image.mipCount > 0 ? image.mipCount : 1;
    const int pixelCount = image.getPixelCount(0, levels);
    unsigned char *rgb = static_cast<unsigned char *>(std::malloc(size_t(pixelCount) * 3));
    if (!rgb)
        return false;
    // The levels are converted as one run of pixelCount texels from level 0 on, so the RGB copy
    // keeps their order and has no gaps between them.
    const unsigned char *word = image.getPixels(0);
    for (int i = 0; i < pixelCount; i++, word += 2) {
        // Each texel is two bytes, low byte first, with red in the top five bits. Repeating the
        // top bits makes full scale reach 255: red 31 gives 248 | 7 = 255, and green 32 gives 128
        // | 2 = 130.
        const unsigned v = unsigned(word[0]) | unsigned(word[1]) << 8;
        const unsigned r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        rgb[3 * i + 0] = (unsigned char)(r << 3 | r >> 2);
        rgb[3 * i + 1] = (unsigned char)(g << 2 | g >> 4);
        rgb[3 * i + 2] = (unsigned char)(b << 3 | b >> 2);
    }
    // The old pixels are replaced only now, because word reads from them throughout the loop.
    image.setPixels(rgb, image.width, image.height, FORMAT_RGB8, true, levels > 1);
    image.mipCount = levels;
    return true;
}

} // namespace

// Takes ownership of both images on every path, failures included, so callers hand them over with
// release(). The result is a new RGBA8 image with as many levels as the base; null means failure,
// with the reason in error.
Image *withGlossInAlpha(Image *baseImage, Image *glossImage, std::string &error)
{
    std::unique_ptr<Image> base(baseImage), gloss(glossImage);
    error.clear();
    if (!base || !toByteColour(*base)) {
        error = "the picture has no 8-bit colour to keep the gloss beside";
        return nullptr;
    }
    // A gloss map without 8-bit colour is no failure: it is dropped, and the alpha becomes
    // DEFAULT_GLOSS as if none had been given.
    if (gloss && !toByteColour(*gloss))
        gloss.reset();
    const int levels = base->mipCount > 0 ? base->mipCount : 1;
    // A gloss map of another size or chain is brought to base's: its first
    // channel alone, resized, with a chain of its own.
    if (gloss && (gloss->width != base->width || gloss->height != base->height ||
                  gloss->mipCount < levels)) {
        // n is the distance between texels, so the first channel of texel i lies at i * n: for
        // RGB8, texel 2 is read at byte 6.
        const int n = getBytesPerPixel(gloss->format);
        const size_t count = size_t(gloss->width) * size_t(gloss->height);
        unsigned char *grey = static_cast<unsigned char *>(std::malloc(count));
        if (!grey) {
            error = "out of memory for the gloss map";
            return nullptr;
        }
        for (size_t i = 0; i < count; i++)
            grey[i] = gloss->getPixels(0)[i * size_t(n)];
        std::unique_ptr<Image> resized(new Image());
        resized->setPixels(grey, gloss->width, gloss->height, FORMAT_I8, true, false);
        if (!resized->resize(base->width, base->height, RESIZE_BILINEAR) ||
            !resized->createMipMaps()) {
            error = "out of memory for the gloss map";
            return nullptr;
        }
        gloss = std::move(resized);
    }

    // This image never gets pixels; it only lets getMipMappedSize work out the bytes of the whole
    // RGBA8 chain.
    Image sized; // for the chain's size in RGBA8
    sized.setPixels(nullptr, base->width, base->height, FORMAT_RGBA8, false, levels > 1);
    sized.mipCount = levels;
    unsigned char *pixels =
        static_cast<unsigned char *>(std::malloc(size_t(sized.getMipMappedSize(0, levels))));
    if (!pixels) {
        error = "out of memory for the texture";
        return nullptr;
    }
    // After toByteColour a texel has 1, 3 or 4 bytes. One channel is spread over red, green and
    // blue below; a fourth is ignored, since the gloss takes the alpha.
    const int baseBytes = getBytesPerPixel(base->format);
    const int glossBytes = gloss ? getBytesPerPixel(gloss->format) : 0;
    unsigned char *out = pixels;
    // The gloss level can be read with the base's texel count because both now have the same size
    // and the gloss has at least as many levels. out is not reset between levels, so the result's
    // chain is contiguous.
    for (int level = 0; level < levels; level++) {
        const unsigned char *colour = base->getPixels(level);
        const unsigned char *shine = gloss ? gloss->getPixels(level) : nullptr;
        const int count = base->getWidth(level) * base->getHeight(level);
        for (int i = 0; i < count; i++, out += 4) {
            const unsigned char *c = colour + size_t(i) * size_t(baseBytes);
            out[0] = c[0];
            out[1] = baseBytes >= 3 ? c[1] : c[0];
            out[2] = baseBytes >= 3 ? c[2] : c[0];
            out[3] = shine ? shine[size_t(i) * size_t(glossBytes)] : DEFAULT_GLOSS;
        }
    }
    Image *result = new Image();
    result->setPixels(pixels, base->width, base->height, FORMAT_RGBA8, true, levels > 1);
    result->mipCount = levels;
    return result;
}

// Stricter about the gloss than MaterialLibrary::addMaterial: a gloss file that is named but
// cannot be read fails the whole load. A null glossFile gives DEFAULT_GLOSS throughout.
Image *loadGlossyImage(const char *baseFile, const char *glossFile, bool rgbOrder,
                       std::string &error)
{
    std::unique_ptr<Image> base(new Image()), gloss;
    if (!base->loadImage(baseFile, rgbOrder, MIPMAPS_GENERATE)) {
        error = Image::getLastError();
        return nullptr;
    }
    if (glossFile) {
        gloss.reset(new Image());
        if (!gloss->loadImage(glossFile, rgbOrder, MIPMAPS_GENERATE)) {
            error = Image::getLastError();
            return nullptr;
        }
    }
    Image *combined = withGlossInAlpha(base.release(), gloss.release(), error);
    if (!combined)
        error = std::string(baseFile) + ": " + error;
    return combined;
}

MaterialLibrary::MaterialLibrary(Renderer &renderer, MaterialTable &table,
                                 Array<TextureID> &textures, std::vector<std::string> paths)
    : renderer(renderer), table(table), textures(textures), files(std::move(paths))
{
}

// The order is the search priority: the Textures folder beside the map, then "../Textures"
// relative to the working directory. The second is left out when the first already has that exact
// spelling, so it is not searched twice.
std::vector<std::string> MaterialLibrary::foldersForMap(const char *mapPath)
{
    std::string beside = platform::folderOfPath(mapPath ? mapPath : "");
    if (!beside.empty() && beside.back() != '/')
        beside += '/';
    std::vector<std::string> list{beside + "Textures"};
    if (list[0] != "../Textures")
        list.push_back("../Textures");
    return list;
}

// Only the paths are stored here; the disk is first read when find needs a folder.
TextureFiles::TextureFiles(std::vector<std::string> folderPaths)
{
    for (std::string &path : folderPaths) {
        folders.emplace_back();
        folders.back().path = std::move(path);
    }
}

// The part after the last dot is tried before the whole name: "Pack.Group.Brick" gives "Brick",
// then "Pack.Group.Brick". A name without a dot, or ending in one, gives itself alone.
std::vector<std::string> TextureFiles::stemsOf(const std::string &name)
{
    std::vector<std::string> stems;
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot + 1 < name.size())
        stems.push_back(name.substr(dot + 1));
    stems.push_back(name);
    return stems;
}

// Folders are the outer loop, so a match for either stem in an earlier folder wins over a better
// stem in a later one. An empty name finds nothing.
std::string TextureFiles::findTexture(const std::string &name)
{
    for (size_t f = 0; f < folders.size() && !name.empty(); f++)
        for (const std::string &stem : stemsOf(name)) {
            std::string file = find(f, stem);
            if (!file.empty())
                return file;
        }
    return std::string();
}

void TextureFiles::list(Folder &folder)
{
    // Set before anything can fail, so a folder that is absent or unreadable is tried once and
    // then counts as empty.
    folder.listed = true;
    std::error_code error;
    // The folder's own path may contain links. Resolving it here lets the parent of a resolved
    // link target be compared with it directly.
    const std::filesystem::path inside = std::filesystem::canonical(folder.path, error);
    if (error)
        return;
    // The error_code forms keep a directory error from throwing; the loop ends instead, and the
    // entries indexed so far stay usable.
    for (std::filesystem::directory_iterator it(inside, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::string stem = imageStem(name);
        if (stem.empty())
            continue;
        // A link is taken only when it leads to a file in this very folder:
        // one planted to lead elsewhere would have any file read as a texture.
        std::error_code linkError;
        if (it->is_symlink(linkError)) {
            const std::filesystem::path target = std::filesystem::canonical(it->path(), linkError);
            if (linkError || target.parent_path() != inside) {
                refusedLinks.push_back(folder.path + "/" + name +
                                       ": a symbolic link leading out of its folder, not followed");
                continue;
            }
        }
        // This test follows links, so an accepted link to a file passes, while a directory named
        // like an image does not.
        if (!it->is_regular_file(linkError))
            continue;
        // A new key starts with an empty string, meaning no file yet. Equal ranks are settled by
        // name, so the choice does not depend on the order in which the directory lists its files:
        // of "Brick.png" and "brick.png" the first wins.
        std::string &best = folder.byStem[foldedAscii(stem)];
        if (best.empty() || extensionRank(name) < extensionRank(best) ||
            (extensionRank(name) == extensionRank(best) && name < best))
            best = name;
    }
}

// The match ignores ASCII case, but the path returned has the file's real spelling, as
// case-sensitive file systems need. Files that appear after the folder was listed are not seen.
std::string TextureFiles::find(size_t f, const std::string &stem)
{
    Folder &folder = folders[f];
    if (!folder.listed)
        list(folder);
    const auto found = folder.byStem.find(foldedAscii(stem));
    return found == folder.byStem.end() ? std::string() : folder.path + "/" + found->second;
}

// Empties the list as it hands it over, so each refused link is reported once.
std::vector<std::string> TextureFiles::takeRefusedLinks()
{
    std::vector<std::string> taken;
    taken.swap(refusedLinks);
    return taken;
}

// A side of 0 or less turns off the check against the largest texture. What has already been
// charged to the budget stays charged.
void MaterialLibrary::setTextureBudget(uint64_t bytes, int side)
{
    budget = bytes;
    largestSide = side;
}

// Counts four bytes a texel after rounding each side to a power of two. For 256 x 256 that is
// 65536 * 4 / 3 = 87381 texels, or 349524 bytes. The sides are widened to 64 bits before
// multiplying so that large ones do not overflow.
uint64_t MaterialLibrary::textureBytes(int width, int height)
{
    const uint64_t w = uint64_t(nearestPowerOfTwo(unsigned(width)));
    const uint64_t h = uint64_t(nearestPowerOfTwo(unsigned(height)));
    return w * h * 4 / 3 * 4; // the chain adds a third
}

// Works from the size the file declares, so an oversized picture is refused before it is decoded.
// A refusal is recorded in unreadable here, and callers need not report it again.
bool MaterialLibrary::takeFromBudget(const std::string &file)
{
    int width = 0, height = 0;
    // A file whose size cannot be read passes uncharged; the loader then meets it and gives its
    // own reason.
    if (!Image::readDeclaredSize(file.c_str(), width, height))
        return true;
    char line[256];
    const uint64_t bytes = textureBytes(width, height);
    const uint64_t megabyte = 1 << 20;
    if (largestSide > 0 && (width > largestSide || height > largestSide)) {
        std::snprintf(line, sizeof line,
                      ": %dx%d is larger than the largest texture the driver takes (%d), "
                      "not loaded",
                      width, height, largestSide);
    } else if (bytes > budget - budgetUsed) {
        // The need is rounded up to whole megabytes and the remainder down, so a refused texture
        // never seems to fit: 349524 bytes with 300000 left reads as 1 MB against 0 MB.
        std::snprintf(line, sizeof line,
                      ": %dx%d would take %llu MB of texture memory, more than the %llu MB left "
                      "of the level's %llu MB (the TextureMemory setting), not loaded",
                      width, height, (unsigned long long)((bytes + megabyte - 1) / megabyte),
                      (unsigned long long)((budget - budgetUsed) / megabyte),
                      (unsigned long long)(budget / megabyte));
    } else {
        budgetUsed += bytes;
        return true;
    }
    unreadable.push_back(file + line);
    return false;
}

// Records the texture in the list given to the constructor. A failed -1 is passed through
// unrecorded, so callers can wrap addTexture directly and test the result.
TextureID MaterialLibrary::addOwned(TextureID texture)
{
    if (texture != -1)
        textures.add(texture);
    return texture;
}

// Made at the first need and then shared by the materials without a usable bump map. If making it
// fails, the identifier stays -1 and the next call tries again.
TextureID MaterialLibrary::flatNormalMap()
{
    // A height map of one level turns into normals that all point straight out.
    if (flatNormal == -1)
        flatNormal = addOwned(renderer.addTexture(
            makeImage(4, FORMAT_I8, 1, [](int, int, unsigned char *t) { t[0] = 0; }),
            TEX_NORMAL_MAP));
    return flatNormal;
}

// Shared like the flat normal map, so it enters the owned list once however many names are
// missing.
TextureID MaterialLibrary::checker()
{
    // Magenta and dark grey: a missing texture is seen at once. Half glossy.
    if (checkerTexture == -1)
        checkerTexture = addOwned(renderer.addTexture(
            makeImage(CHECKER_SIZE, FORMAT_RGBA8, 4,
                      [](int x, int y, unsigned char *t) {
                          bool odd = ((x / CHECKER_SQUARE) + (y / CHECKER_SQUARE)) % 2 != 0;
                          t[0] = odd ? 255 : 48;
                          t[1] = odd ? 0 : 48;
                          t[2] = odd ? 255 : 48;
                          t[3] = DEFAULT_GLOSS;
                      }),
            0));
    return checkerTexture;
}

// Makes a new texture at each call, unlike checker(), because the tint depends on the name. Letter
// case does not change the tint.
TextureID MaterialLibrary::grid(const std::string &name)
{
    // FNV-1a of the name picks the tint: up to 24 levels of mid-grey shifted
    // towards one of the hues, enough to tell surfaces apart, too little to
    // shout.
    uint32_t hash = 2166136261u;
    for (char c : name)
        hash = (hash ^ uint8_t(asciiLower(c))) * 16777619u;
    // Each remainder is 0 to 24, so each shift is -12 to 12. The channels below then stay within
    // 84 to 140 and cannot wrap in a byte.
    const int tint[3] = {int(hash % 25) - 12, int((hash >> 8) % 25) - 12,
                         int((hash >> 16) % 25) - 12};
    return addOwned(renderer.addTexture(
        makeImage(GRID_SIZE, FORMAT_RGBA8, 4,
                  [&tint](int x, int y, unsigned char *t) {
                      // The lines are two texels wide and lie on the low edges of each square, so
                      // repeated copies of the texture continue the pattern.
                      const bool line = x % GRID_SQUARE < 2 || y % GRID_SQUARE < 2;
                      for (int k = 0; k < 3; k++)
                          t[k] = static_cast<unsigned char>((line ? 96 : 128) + tint[k]);
                      t[3] = DEFAULT_GLOSS;
                  }),
        0));
}

// Each call adds one table entry, whether or not a texture was found, and returns true. Candidates
// are tried by folder and then by stem; one that is over budget or unreadable gives way to the
// next.
bool MaterialLibrary::addMaterial(const char *name)
{
    std::string whole = name ? name : "";
    const std::vector<std::string> stems = TextureFiles::stemsOf(whole);

    Material *material = new Material();
    // Filling with bytes of 0xFF makes each slot -1, no texture, so slots not set below read as
    // empty.
    std::memset(material->textures, -1, sizeof material->textures);
    material->count = MATERIAL_SLOTS;
    int width = CHECKER_SIZE, height = CHECKER_SIZE;
    bool found = false;
    for (size_t f = 0; f < files.folderCount() && !found; f++) {
        for (const std::string &stem : stems) {
            std::string base = whole.empty() ? std::string() : files.find(f, stem);
            if (base.empty())
                continue;
            // Beyond the budget: said, then treated as an unreadable file.
            if (!takeFromBudget(base))
                continue;
            std::unique_ptr<Image> baseImage(new Image());
            if (!baseImage->loadImage(base.c_str(), renderer.rgbOrder, MIPMAPS_GENERATE)) {
                // Present but unreadable: said, then shown as missing.
                unreadable.push_back(Image::getLastError());
                continue;
            }
            // An unreadable gloss map is said; the surface stays, half glossy.
            std::string gloss = files.find(f, stem + "_gloss");
            std::unique_ptr<Image> glossImage;
            if (!gloss.empty() && takeFromBudget(gloss)) {
                glossImage.reset(new Image());
                if (!glossImage->loadImage(gloss.c_str(), renderer.rgbOrder, MIPMAPS_GENERATE)) {
                    unreadable.push_back(Image::getLastError());
                    glossImage.reset();
                }
            }
            std::string error;
            Image *glossy = withGlossInAlpha(baseImage.release(), glossImage.release(), error);
            const TextureID texture = glossy ? renderer.addTexture(glossy, 0) : -1;
            if (texture == -1) {
                // With a merged image the failure came from addTexture, so the image library holds
                // the reason; without one, withGlossInAlpha put it in error.
                unreadable.push_back(glossy ? std::string(Image::getLastError())
                                            : base + ": " + error);
                continue;
            }
            addOwned(texture);
            // The entry's size comes from the picture the renderer holds, so this must follow a
            // successful addTexture.
            const Image *image = renderer.textures[unsigned(texture)].image(0);
            width = image->getWidth(0);
            height = image->getHeight(0);
            material->textures[MATERIAL_BASE] = texture;
            std::string bump = files.find(f, stem + "_bump");
            if (!bump.empty() && !takeFromBudget(bump))
                bump.clear();
            TextureID bumpTexture =
                bump.empty() ? -1 : addOwned(renderer.addTexture(bump.c_str(), TEX_NORMAL_MAP));
            // A bump map refused by the budget had its name cleared above and is already reported;
            // the empty test avoids a second message.
            if (bumpTexture == -1 && !bump.empty())
                unreadable.push_back(Image::getLastError());
            material->textures[MATERIAL_NORMAL] = bumpTexture != -1 ? bumpTexture : flatNormalMap();
            found = true;
            break;
        }
    }
    // Folders are listed during the lookups above, so refused links are collected only after them.
    for (std::string &link : files.takeRefusedLinks())
        unreadable.push_back(std::move(link));
    // Names whose files exist but could not be used also end here, so one texture can appear in
    // both missing and unreadable.
    if (!found) {
        missing.push_back(whole);
        material->textures[MATERIAL_BASE] = missingStyle == MISSING_GRID ? grid(whole) : checker();
        material->textures[MATERIAL_NORMAL] = flatNormalMap();
    }
    table.add(whole.c_str(), width, height, material, 0);
    return true;
}

const char *const missingTextureSetting = "MissingTexture";

const char *missingTextureStyleName(MissingTextureStyle style)
{
    return style == MISSING_CHECKER ? "checker" : "grid";
}

MissingTextureStyle storedMissingTextureStyle()
{
    SettingsStore key;
    std::string name;
    if (key.open())
        key.readString(name, missingTextureSetting);
    // A store that does not open, an absent value and any word other than "checker" all give the
    // grid.
    return equalsIgnoringCase(name.c_str(), "checker") ? MISSING_CHECKER : MISSING_GRID;
}
