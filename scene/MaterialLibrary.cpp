// MaterialLibrary: texture lookup by name. Each folder is listed once, on
// its first lookup, and the names are matched in memory: a level of hundreds
// of texture names costs two directory reads, not a file probe per name,
// suffix and format.
#include "scene/MaterialLibrary.h"

#include "image/Image.h"
#include "platform/Filesystem.h"
#include "render/Renderer.h"
#include "core/Ascii.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The extensions the image library reads, in the order they are preferred
// when one folder holds the same name in several formats.
const char *const imageExtensions[] = {".dds", ".png", ".jpg", ".jpeg", ".tga", ".bmp", ".pcx"};

// The stem of file when its extension is an image format, else "".
std::string imageStem(const std::string &file) {
    for (const char *extension : imageExtensions) {
        size_t n = std::strlen(extension);
        if (file.size() > n && equalsIgnoringCase(file.c_str() + file.size() - n, extension))
            return file.substr(0, file.size() - n);
    }
    return std::string();
}

// The rank of file's extension in imageExtensions.
int extensionRank(const std::string &file) {
    for (int i = 0; i < int(sizeof imageExtensions / sizeof *imageExtensions); i++) {
        size_t n = std::strlen(imageExtensions[i]);
        if (file.size() > n && equalsIgnoringCase(file.c_str() + file.size() - n, imageExtensions[i]))
            return i;
    }
    return -1;
}

// A new size x size image of format filled by pixel(x, y, texel).
template <typename Fill>
Image *makeImage(int size, int format, int bytesPerPixel, Fill fill) {
    unsigned char *pixels = static_cast<unsigned char *>(std::malloc(size_t(size) * size * bytesPerPixel));
    if (!pixels)
        return nullptr;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            fill(x, y, pixels + (size_t(y) * size + x) * bytesPerPixel);
    Image *image = new Image();
    image->setPixels(pixels, size, size, format, true, false);
    image->createMipMaps();
    return image;
}

} // namespace

MaterialLibrary::MaterialLibrary(Renderer &renderer, MaterialTable &table,
                                 Array<TextureID> &textures, std::vector<std::string> paths)
    : renderer(renderer), table(table), textures(textures) {
    for (std::string &path : paths) {
        Folder folder;
        folder.path = std::move(path);
        folders.push_back(std::move(folder));
    }
}

std::vector<std::string> MaterialLibrary::foldersForMap(const char *mapPath) {
    std::string beside = platform::folderOfPath(mapPath ? mapPath : "");
    if (!beside.empty() && beside.back() != '/')
        beside += '/';
    std::vector<std::string> list{beside + "Textures"};
    if (list[0] != "../Textures")
        list.push_back("../Textures");
    return list;
}

std::string MaterialLibrary::findFile(Folder &folder, const std::string &stem) {
    if (!folder.listed) {
        folder.listed = true;
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder.path, error), end; !error && it != end;
             it.increment(error)) {
            std::string name = it->path().filename().string();
            if (!imageStem(name).empty())
                folder.files.push_back(name);
        }
    }
    const std::string *best = nullptr;
    for (const std::string &file : folder.files) {
        if (equalsIgnoringCase(imageStem(file).c_str(), stem.c_str()) &&
            (!best || extensionRank(file) < extensionRank(*best) ||
             (extensionRank(file) == extensionRank(*best) && file < *best)))
            best = &file;
    }
    return best ? folder.path + "/" + *best : std::string();
}

TextureID MaterialLibrary::addOwned(TextureID texture) {
    if (texture != -1)
        textures.add(texture);
    return texture;
}

TextureID MaterialLibrary::flatNormalMap() {
    // A height map of one level turns into normals that all point straight out.
    if (flatNormal == -1)
        flatNormal = addOwned(renderer.addTexture(
            makeImage(4, FORMAT_I8, 1, [](int, int, unsigned char *t) { t[0] = 0; }),
            TEX_NORMAL_MAP));
    return flatNormal;
}

TextureID MaterialLibrary::greyGloss() {
    if (grey == -1)
        grey = addOwned(renderer.addTexture(
            makeImage(4, FORMAT_RGB8, 3,
                      [](int, int, unsigned char *t) { t[0] = t[1] = t[2] = 128; }),
            0));
    return grey;
}

TextureID MaterialLibrary::checker() {
    // Magenta and dark grey: a missing texture is seen at once.
    if (checkerTexture == -1)
        checkerTexture = addOwned(renderer.addTexture(
            makeImage(CHECKER_SIZE, FORMAT_RGB8, 3,
                      [](int x, int y, unsigned char *t) {
                          bool odd = ((x / CHECKER_SQUARE) + (y / CHECKER_SQUARE)) % 2 != 0;
                          t[0] = odd ? 255 : 48;
                          t[1] = odd ? 0 : 48;
                          t[2] = odd ? 255 : 48;
                      }),
            0));
    return checkerTexture;
}

bool MaterialLibrary::addMaterial(const char *name) {
    std::string whole = name ? name : "";
    std::vector<std::string> stems;
    size_t dot = whole.rfind('.');
    if (dot != std::string::npos && dot + 1 < whole.size())
        stems.push_back(whole.substr(dot + 1));
    stems.push_back(whole);

    Material *material = new Material();
    std::memset(material->textures, -1, sizeof material->textures);
    material->count = 3;
    int width = CHECKER_SIZE, height = CHECKER_SIZE;
    bool found = false;
    for (size_t f = 0; f < folders.size() && !found; f++) {
        for (const std::string &stem : stems) {
            std::string base = whole.empty() ? std::string() : findFile(folders[f], stem);
            if (base.empty())
                continue;
            TextureID texture = renderer.addTexture(base.c_str(), 0);
            if (texture == -1) {
                // Present but unreadable: said, then shown as missing.
                unreadable.push_back(Image::getLastError());
                continue;
            }
            addOwned(texture);
            const Image *image = renderer.textures[unsigned(texture)].image(0);
            width = image->getWidth(0);
            height = image->getHeight(0);
            material->textures[0] = texture;
            std::string bump = findFile(folders[f], stem + "_bump");
            std::string gloss = findFile(folders[f], stem + "_gloss");
            TextureID bumpTexture =
                bump.empty() ? -1 : addOwned(renderer.addTexture(bump.c_str(), TEX_NORMAL_MAP));
            TextureID glossTexture =
                gloss.empty() ? -1 : addOwned(renderer.addTexture(gloss.c_str(), 0));
            if (bumpTexture == -1 && !bump.empty())
                unreadable.push_back(Image::getLastError());
            if (glossTexture == -1 && !gloss.empty())
                unreadable.push_back(Image::getLastError());
            material->textures[1] = bumpTexture != -1 ? bumpTexture : flatNormalMap();
            material->textures[2] = glossTexture != -1 ? glossTexture : greyGloss();
            found = true;
            break;
        }
    }
    if (!found) {
        missing.push_back(whole);
        material->textures[0] = checker();
        material->textures[1] = flatNormalMap();
        material->textures[2] = greyGloss();
    }
    table.add(whole.c_str(), width, height, material, 0);
    return true;
}
