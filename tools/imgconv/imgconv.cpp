// imgconv: converts pictures between DDS, PNG, JPEG, TGA, BMP and PCX with the
// image library, optionally building mipmaps, grey or normal maps, resizing
// or decompressing on the way. The output is written to a temporary file
// beside it and renamed into place, so a failure never leaves a partial file.
#include "image/Image.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

const char usage[] =
    "Usage: imgconv [options] INPUT OUTPUT\n"
    "       imgconv --info FILE\n"
    "\n"
    "Converts INPUT to OUTPUT; the file name extensions (.dds .png .jpg .jpeg .tga\n"
    ".bmp .pcx) choose the formats. Without options the picture is converted as\n"
    "it is: same size, level 0 only.\n"
    "\n"
    "Options (applied in this order):\n"
    "  --decompress      decode DXT1/DXT3/DXT5 data to RGB or RGBA\n"
    "  --resize WxH      resample to W x H pixels (1..16384 each)\n"
    "  --filter NAME     resize filter: nearest, bilinear (default) or bicubic\n"
    "  --grey            convert to 8-bit grey\n"
    "  --normal-map      turn a height map into a normal map, as the renderer does\n"
    "  --mipmaps         generate the mipmap chain (DDS output keeps every level)\n"
    "  --color-mipmaps   tint each mipmap level in its own colour (implies --mipmaps)\n"
    "  --quality N       JPEG quality, 1..100 (default 75)\n"
    "  --bgr             work with blue-first pixels (rgbOrder false)\n"
    "  --info FILE       print the format, size and level count of FILE\n"
    "  --help            show this text\n";

const char *formatName(int format)
{
    static const char *names[] = {"none", "I8",     "RGB8", "RGBA8", "I32F", "RGB32F",
                                  "RGBA32F", "RGB565", "DXT1", "DXT3",  "DXT5"};
    return format >= 0 && format <= FORMAT_DXT5 ? names[format] : "unknown";
}

int failWith(const char *message)
{
    std::fprintf(stderr, "imgconv: %s\n", message);
    return 1;
}

int failWith(const std::string &file, const char *message)
{
    std::fprintf(stderr, "imgconv: %s: %s\n", file.c_str(), message);
    return 1;
}

bool endsWithDds(const std::string &path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = path.substr(dot);
    for (char &c : ext)
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return ext == ".dds";
}

// A DDS keeps its stored levels so that they can be counted; the other
// readers give one level.
bool loadForInfo(Image &image, const std::string &path)
{
    if (endsWithDds(path))
        return image.loadDDS(path.c_str(), true, true);
    return image.loadImage(path.c_str(), true, MIPMAPS_NONE);
}

bool parseInt(const char *text, int low, int high, int &value)
{
    char *end;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end || v < low || v > high)
        return false;
    value = int(v);
    return true;
}

bool parseSize(const char *text, int &w, int &h)
{
    const char *x = std::strchr(text, 'x');
    if (!x)
        x = std::strchr(text, 'X');
    if (!x)
        return false;
    std::string a(text, size_t(x - text));
    return parseInt(a.c_str(), 1, IMAGE_MAX_SIZE, w) && parseInt(x + 1, 1, IMAGE_MAX_SIZE, h);
}

// A name beside output that keeps its extension, so saveImage picks the same writer.
std::string temporaryNameFor(const std::string &output)
{
    size_t slash = output.rfind('/');
    std::string folder = slash == std::string::npos ? "" : output.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? output : output.substr(slash + 1);
    size_t dot = base.rfind('.');
    std::string ext = dot == std::string::npos ? "" : base.substr(dot);
    std::random_device random;
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", unsigned(random()));
    return folder + "." + base + "." + tag + ".tmp" + ext;
}

struct Options {
    bool decompress = false, grey = false, normalMap = false, mipmaps = false, colorMipMaps = false;
    bool rgbOrder = true;
    bool resize = false;
    int resizeWidth = 0, resizeHeight = 0, filter = RESIZE_BILINEAR, quality = 75;
    std::string input, output, info;
};

int convert(const Options &o)
{
    Image image;
    if (!image.loadImage(o.input.c_str(), o.rgbOrder, MIPMAPS_NONE))
        return failWith(Image::getLastError());

    if (o.decompress && !image.decompress())
        return failWith(o.input, "cannot decompress this picture");
    if (o.resize && !image.resize(o.resizeWidth, o.resizeHeight, o.filter)) {
        std::string why = std::string("--resize needs a grey, RGB or RGBA picture, not ") + formatName(image.format);
        return failWith(o.input, image.format <= FORMAT_RGBA8 ? Image::getLastError() : why.c_str());
    }
    if (o.grey && image.format != FORMAT_I8 && !image.toGreyscale(o.rgbOrder, true)) {
        std::string why = std::string("--grey needs an RGB or RGBA picture, not ") + formatName(image.format);
        return failWith(o.input, why.c_str());
    }
    if (o.normalMap) {
        if (image.format != FORMAT_I8 && !image.toGreyscale(o.rgbOrder, false)) {
            std::string why = std::string("--normal-map needs a grey, RGB or RGBA height map, not ") +
                              formatName(image.format);
            return failWith(o.input, why.c_str());
        }
        if (!image.toNormalMap(o.rgbOrder))
            return failWith(o.input, "cannot make a normal map of this picture");
    }
    if ((o.mipmaps || o.colorMipMaps) && !image.createMipMaps()) {
        std::string why = std::string("cannot build mipmaps of a ") + formatName(image.format) +
                          " picture" + (image.format >= FORMAT_DXT1 ? " (add --decompress)" : "");
        return failWith(o.input, why.c_str());
    }
    if (o.colorMipMaps && !image.colorMipMaps())
        return failWith(o.input, "cannot tint the mipmap levels of this picture");

    std::string temporary = temporaryNameFor(o.output);
    if (!image.saveImage(temporary.c_str(), o.rgbOrder, o.quality)) {
        std::remove(temporary.c_str());
        // The reason names the temporary file; name the output instead.
        std::string why = Image::getLastError();
        if (why.compare(0, temporary.size() + 2, temporary + ": ") == 0)
            why = why.substr(temporary.size() + 2);
        return failWith(o.output, why.c_str());
    }
    if (std::rename(temporary.c_str(), o.output.c_str()) != 0) {
        std::string why = std::string("cannot replace the file: ") + std::strerror(errno);
        std::remove(temporary.c_str());
        return failWith(o.output, why.c_str());
    }
    return 0;
}

int info(const std::string &path)
{
    Image image;
    if (!loadForInfo(image, path))
        return failWith(Image::getLastError());
    std::printf("%s: %s %dx%d, %d level%s\n", path.c_str(), formatName(image.format), image.width,
                image.height, image.mipCount, image.mipCount == 1 ? "" : "s");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    std::string positional[2];
    int count = 0;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&](const char *option) -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "imgconv: %s needs a value (see --help)\n", option);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (a == "--mipmaps") {
            o.mipmaps = true;
        } else if (a == "--grey") {
            o.grey = true;
        } else if (a == "--normal-map") {
            o.normalMap = true;
        } else if (a == "--decompress") {
            o.decompress = true;
        } else if (a == "--color-mipmaps") {
            o.colorMipMaps = true;
        } else if (a == "--bgr") {
            o.rgbOrder = false;
        } else if (a == "--resize") {
            const char *v = value("--resize");
            if (!v)
                return 2;
            if (!parseSize(v, o.resizeWidth, o.resizeHeight)) {
                std::fprintf(stderr, "imgconv: --resize wants WxH with sides 1..%d, not \"%s\"\n",
                             int(IMAGE_MAX_SIZE), v);
                return 2;
            }
            o.resize = true;
        } else if (a == "--filter") {
            const char *v = value("--filter");
            if (!v)
                return 2;
            if (!std::strcmp(v, "nearest"))
                o.filter = RESIZE_NEAREST;
            else if (!std::strcmp(v, "bilinear"))
                o.filter = RESIZE_BILINEAR;
            else if (!std::strcmp(v, "bicubic"))
                o.filter = RESIZE_BICUBIC;
            else {
                std::fprintf(stderr, "imgconv: --filter wants nearest, bilinear or bicubic, not \"%s\"\n", v);
                return 2;
            }
        } else if (a == "--quality") {
            const char *v = value("--quality");
            if (!v)
                return 2;
            if (!parseInt(v, 1, 100, o.quality)) {
                std::fprintf(stderr, "imgconv: --quality wants a number from 1 to 100, not \"%s\"\n", v);
                return 2;
            }
        } else if (a == "--info") {
            const char *v = value("--info");
            if (!v)
                return 2;
            o.info = v;
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "imgconv: unknown option %s (see --help)\n", a.c_str());
            return 2;
        } else if (count < 2) {
            positional[count++] = a;
        } else {
            std::fprintf(stderr, "imgconv: too many file names (see --help)\n");
            return 2;
        }
    }
    if (!o.info.empty()) {
        if (count) {
            std::fprintf(stderr, "imgconv: --info takes one file and no other names (see --help)\n");
            return 2;
        }
        return info(o.info);
    }
    if (count != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    o.input = positional[0];
    o.output = positional[1];
    return convert(o);
}
