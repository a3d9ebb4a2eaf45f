// imgconv: converts pictures between DDS, PNG, JPEG, TGA, BMP and PCX with the
// image library, optionally building mipmaps, grey or normal maps, resizing
// or decompressing on the way. The output is written to a temporary file
// beside it and renamed into place, so a failure never leaves a partial file.
#include "core/Options.h"
#include "image/Image.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Command-line words become an Options record, and that record drives either a conversion or a
// one-line description of a file. Each row of optionTable pairs an option's help text with a small
// function that stores its value, and main calls these as the parser steps through the arguments.
// In convert a single Image is loaded, changed in place step by step and saved last; the sequence
// is fixed there, whatever order the user typed. Usage errors end with status 2 before a picture
// is opened, and failures while working on one go through failWith and end with status 1.
const char description[] =
    "Converts INPUT to OUTPUT; the file name extensions (.dds .png .jpg .jpeg .tga\n"
    ".bmp .pcx) choose the formats. Without options the picture is converted as\n"
    "it is: same size, level 0 only. With --info FILE, describes FILE and takes no\n"
    "INPUT or OUTPUT. The options apply in the order listed below.\n";

// Indexes a table by the format constant, so the names must stay in the order of the FORMAT_
// constants. The bound is FORMAT_DXT5 and not the array's length, so a change to the constants
// needs a matching change here.
const char *formatName(int format)
{
    static const char *names[] = {"none",    "I8",     "RGB8", "RGBA8", "I32F", "RGB32F",
                                  "RGBA32F", "RGB565", "DXT1", "DXT3",  "DXT5"};
    return format >= 0 && format <= FORMAT_DXT5 ? names[format] : "unknown";
}

// Returns the exit status, so a caller can report and leave in one statement.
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

// Compares everything from the last dot on: "a.DDS" matches, "a.dds.png" does not, and a dot in a
// folder name does no harm because the slash after it is compared too.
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

// Accepts text only if a number fills it to the end, so "" and "75%" are refused. A refusal leaves
// value untouched, which keeps the caller's default. Numbers too big for long come back from
// strtol as its limits and fail the range check, provided low and high lie inside those limits.
bool parseInt(const char *text, int low, int high, int &value)
{
    char *end;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end || v < low || v > high)
        return false;
    value = int(v);
    return true;
}

// "640x480" splits into "640" and "480"; "640x" fails on the empty second half. The width is
// stored before the height is checked, so w may have changed even when the result is false.
bool parseSize(const char *text, int &w, int &h)
{
    const char *x = std::strchr(text, 'x');
    if (!x)
        x = std::strchr(text, 'X');
    if (!x)
        return false;
    // The first half needs its own copy because parseInt refuses text that goes on after the
    // digits.
    std::string a(text, size_t(x - text));
    return parseInt(a.c_str(), 1, IMAGE_MAX_SIZE, w) && parseInt(x + 1, 1, IMAGE_MAX_SIZE, h);
}

// A name beside output that keeps its extension, so saveImage picks the same writer.
std::string temporaryNameFor(const std::string &output)
{
    // "out/a.png" gives something like "out/.a.png.0012abcd.tmp.png". Staying in the same folder
    // lets the final rename work without crossing file systems. The extension is sought in the
    // base name only, so "v1.2/pic" has none.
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

// The defaults describe a run without options. A non-empty info selects the describing mode, and
// resizeWidth, resizeHeight and filter count only when resize is set.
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

    // Only DDS files could hold DXT blocks, so any other output decodes them
    // as if --decompress had been given.
    const bool compressed = image.format >= FORMAT_DXT1;
    // A DXT picture bound for a DDS file is left compressed here unless --decompress was given;
    // the check before saving refuses it if it is still so.
    if (compressed && (o.decompress || !endsWithDds(o.output))) {
        if (!image.decompress())
            return failWith(o.input, "cannot decompress this picture");
        // Decoded blocks are red first; the rest of the run works blue first.
        if (!o.rgbOrder)
            swapRedBlue(image.pixels, image.getPixelCount(0, image.mipCount),
                        getBytesPerPixel(image.format));
    }
    if (o.resize && !image.resize(o.resizeWidth, o.resizeHeight, o.filter)) {
        std::string why = std::string("--resize needs a grey, RGB or RGBA picture, not ") +
                          formatName(image.format);
        // Formats up to RGBA8 are ones the message calls acceptable, so the cause lies elsewhere
        // and the library's own reason is shown.
        return failWith(o.input,
                        image.format <= FORMAT_RGBA8 ? Image::getLastError() : why.c_str());
    }
    if (o.grey && image.format != FORMAT_I8 && !image.toGreyscale(o.rgbOrder, true)) {
        std::string why =
            std::string("--grey needs an RGB or RGBA picture, not ") + formatName(image.format);
        return failWith(o.input, why.c_str());
    }
    // With --grey as well, the picture is already I8 here and the second grey conversion is
    // skipped. This step comes before the mipmaps so that the smaller levels are made from the
    // normals, not from the heights.
    if (o.normalMap) {
        if (image.format != FORMAT_I8 && !image.toGreyscale(o.rgbOrder, false)) {
            std::string why =
                std::string("--normal-map needs a grey, RGB or RGBA height map, not ") +
                formatName(image.format);
            return failWith(o.input, why.c_str());
        }
        if (!image.toNormalMap(o.rgbOrder))
            return failWith(o.input, "cannot make a normal map of this picture");
    }
    // Either flag builds the chain, which is how --color-mipmaps implies --mipmaps; the tinting
    // must follow because it works on the finished levels.
    if ((o.mipmaps || o.colorMipMaps) && !image.createMipMaps()) {
        std::string why = std::string("cannot build mipmaps of a ") + formatName(image.format) +
                          " picture" + (image.format >= FORMAT_DXT1 ? " (add --decompress)" : "");
        return failWith(o.input, why.c_str());
    }
    if (o.colorMipMaps && !image.colorMipMaps())
        return failWith(o.input, "cannot tint the mipmap levels of this picture");
    // The DDS writer takes uncompressed pictures only.
    if (image.format >= FORMAT_DXT1) {
        const std::string why = std::string("a ") + formatName(image.format) +
                                " picture is written to a DDS file decoded only (add --decompress)";
        return failWith(o.input, why.c_str());
    }

    std::string temporary = temporaryNameFor(o.output);
    if (!image.saveImage(temporary.c_str(), o.rgbOrder, o.quality)) {
        std::remove(temporary.c_str());
        // The reason names the temporary file; name the output instead.
        std::string why = Image::getLastError();
        // The 2 covers the ": " after the name. A message that is shorter or starts differently
        // fails the comparison and is printed whole, so substr never starts past its end.
        if (why.compare(0, temporary.size() + 2, temporary + ": ") == 0)
            why = why.substr(temporary.size() + 2);
        return failWith(o.output, why.c_str());
    }
    if (std::rename(temporary.c_str(), o.output.c_str()) != 0) {
        // The reason is taken before the remove below, which could overwrite errno.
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

struct ImgconvOption {
    OptionSpec spec;
    // Stores the option's value; returns why it is refused, or null.
    const char *(*apply)(Options &o, const char *value);
};

// The help text promises that options apply in the listed order, so a row's place has to agree
// with the sequence of steps in convert.
const ImgconvOption optionTable[] = {
    {{"--decompress", nullptr, "decode DXT1/DXT3/DXT5 data to RGB or RGBA"},
     [](Options &o, const char *) -> const char * {
         o.decompress = true;
         return nullptr;
     }},
    {{"--resize", "WxH", "resample to W x H pixels (1..16384 each)"},
     [](Options &o, const char *v) -> const char * {
         // The limit in the messages is plain text, not derived from IMAGE_MAX_SIZE, so both must
         // change together.
         if (!parseSize(v, o.resizeWidth, o.resizeHeight))
             return "wants WxH with sides 1..16384";
         o.resize = true;
         return nullptr;
     }},
    {{"--filter", "NAME", "resize filter: nearest, bilinear (default) or bicubic"},
     [](Options &o, const char *v) -> const char * {
         const struct {
             const char *name;
             int filter;
         } filters[] = {{"nearest", RESIZE_NEAREST},
                        {"bilinear", RESIZE_BILINEAR},
                        {"bicubic", RESIZE_BICUBIC}};
         for (const auto &filter : filters)
             if (!std::strcmp(v, filter.name)) {
                 o.filter = filter.filter;
                 return nullptr;
             }
         return "wants nearest, bilinear or bicubic";
     }},
    {{"--grey", nullptr, "convert to 8-bit grey"},
     [](Options &o, const char *) -> const char * {
         o.grey = true;
         return nullptr;
     }},
    {{"--normal-map", nullptr, "turn a height map into a normal map, as the renderer does"},
     [](Options &o, const char *) -> const char * {
         o.normalMap = true;
         return nullptr;
     }},
    {{"--mipmaps", nullptr, "generate the mipmap chain (DDS output keeps every level)"},
     [](Options &o, const char *) -> const char * {
         o.mipmaps = true;
         return nullptr;
     }},
    {{"--color-mipmaps", nullptr, "tint each mipmap level in its own colour (implies --mipmaps)"},
     [](Options &o, const char *) -> const char * {
         o.colorMipMaps = true;
         return nullptr;
     }},
    {{"--quality", "N", "JPEG quality, 1..100 (default 75)"},
     [](Options &o, const char *v) -> const char * {
         return parseInt(v, 1, 100, o.quality) ? nullptr : "wants a number from 1 to 100";
     }},
    {{"--bgr", nullptr, "work with blue-first pixels (rgbOrder false)"},
     [](Options &o, const char *) -> const char * {
         o.rgbOrder = false;
         return nullptr;
     }},
    {{"--info", "FILE", "print the format, size and level count of FILE"},
     [](Options &o, const char *v) -> const char * {
         o.info = v;
         // An empty name must be refused, since main reads an empty info as the option not being
         // given.
         return *v ? nullptr : "wants a file name";
     }},
};

} // namespace

int main(int argc, char **argv)
{
    const ProgramSpec program = {"imgconv", "INPUT OUTPUT", description};
    OptionParser parser(program, optionTable, argc, argv);
    Options o;
    std::vector<std::string> files;
    for (OptionStep step; (step = parser.next()) != OPTIONS_END;) {
        if (step == OPTIONS_EXIT)
            return 0;
        if (step == OPTIONS_ERROR)
            return 2;
        if (step == OPTIONS_OPERAND) {
            files.push_back(parser.value);
            continue;
        }
        const ImgconvOption &option = optionTable[parser.index];
        if (const char *why = option.apply(o, parser.value ? parser.value : "")) {
            // Rows without an argument name always return null from apply, so this message
            // concerns only options that take a value. A new flag that could refuse would need
            // other wording here, as it has no value to print.
            parser.usageError("%s '%s': %s", option.spec.name, parser.value, why);
            return 2;
        }
    }
    // Conversion options given along with --info are parsed and checked but have no effect.
    if (!o.info.empty()) {
        if (!files.empty()) {
            parser.usageError("--info takes one file and no other names");
            return 2;
        }
        return info(o.info);
    }
    if (files.size() != 2) {
        parser.usageError("expected INPUT and OUTPUT, got %zu file name%s", files.size(),
                          files.size() == 1 ? "" : "s");
        return 2;
    }
    o.input = files[0];
    o.output = files[1];
    return convert(o);
}
