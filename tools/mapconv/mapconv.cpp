// mapconv: builds a T3D level as the lighting demo does (brush transforms and,
// for editor levels, CSG) and writes it as Wavefront OBJ with an MTL file
// naming each texture, in the T3D's own units and axes (z up), so a level
// built here opens in Blender or any 3-D tool.
#include "core/File.h"
#include "core/Options.h"
#include "image/Image.h"
#include "scene/LevelBuilder.h"
#include "scene/MaterialLibrary.h"
#include "scene/T3DReader.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdarg>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

const char description[] =
    "Reads a T3D level, builds it as the lighting demo builds it (each brush\n"
    "placed by its transform; with CSG when the map holds a subtracting brush,\n"
    "as every UnrealEd level does) and writes it as Wavefront OBJ, with an MTL\n"
    "file of the same name naming each texture (map_Kd when the texture file is\n"
    "found in the Textures folder beside the map). Coordinates are the map's own\n"
    "(z up, Unreal units). With --info, prints the brushes by operation, the\n"
    "polygons read and built, and the time the build took.\n";

enum { OPTION_INFO, OPTION_CSG };
const OptionSpec options[] = {
    {"--info", nullptr, "print the brushes, polygons and build time"},
    {"--csg", "on|off", "build with or without CSG instead of deciding from the map"},
};

// The materials of the map by texture name: the file found for each, and
// its size, which scales the texture coordinates as the demo scales them.
class FileMaterials : public MaterialSource {
public:
    FileMaterials(MaterialTable &table, const char *mapPath)
        : table(table), files(MaterialLibrary::foldersForMap(mapPath))
    {
    }

    bool addMaterial(const char *name) override
    {
        const std::string file = files.findTexture(name ? name : "");
        int width = MaterialLibrary::CHECKER_SIZE, height = MaterialLibrary::CHECKER_SIZE;
        Image image;
        if (!file.empty() && image.loadImage(file.c_str(), true, 0)) {
            width = image.getWidth(0);
            height = image.getHeight(0);
            found[name] = file;
        }
        table.add(name, width, height, new Material(), 0);
        return true;
    }

    std::map<std::string, std::string> found; // texture name -> file

private:
    MaterialTable &table;
    TextureFiles files;
};

std::string materialName(const BuiltPolygon &polygon)
{
    return polygon.source->texture.empty() ? "default" : polygon.source->texture;
}

// The file name of path relative to the folder of base when path lies in it.
std::string relativeTo(const std::string &path, const std::string &base)
{
    const size_t slash = base.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : base.substr(0, slash + 1);
    if (!folder.empty() && path.compare(0, folder.size(), folder) == 0)
        return path.substr(folder.size());
    return path;
}

// Writes text to path through a temporary file beside it, so a failed write
// leaves any earlier file as it was.
bool writeFile(const std::string &path, const std::string &text, std::string &error)
{
    ReplacingFile out;
    std::string reason;
    if (out.open(path, reason)) {
        if (std::fwrite(text.data(), 1, text.size(), out.stream()) != text.size())
            reason = std::strerror(errno);
        else if (out.commit(reason))
            return true;
        out.abandon();
    }
    error = path + ": " + reason;
    return false;
}

void appendLine(std::string &text, const char *format, ...) __attribute__((format(printf, 2, 3)));
void appendLine(std::string &text, const char *format, ...)
{
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    text += line;
}

// The OBJ text: positions shared where they are equal, one texture
// coordinate per polygon corner (s, t as the demo computes them, t flipped
// for OBJ's bottom-up convention), faces grouped by material.
std::string objText(const std::vector<BuiltPolygon> &built, const std::string &mtlName)
{
    std::string text = "# built by mapconv\nmtllib " + mtlName + "\n";
    std::map<std::tuple<double, double, double>, unsigned> positions;
    std::vector<unsigned> corners;
    for (const BuiltPolygon &p : built)
        for (const Vec3d &v : p.vertices) {
            auto inserted =
                positions.emplace(std::make_tuple(v.x, v.y, v.z), unsigned(positions.size() + 1));
            if (inserted.second)
                appendLine(text, "v %.6f %.6f %.6f\n", v.x, v.y, v.z);
            corners.push_back(inserted.first->second);
        }
    for (const BuiltPolygon &p : built) {
        Vec3d origin, u, v;
        p.textureFrame(origin, u, v);
        for (const Vec3d &corner : p.vertices)
            appendLine(text, "vt %.6f %.6f\n", dot(corner - origin, u), -dot(corner - origin, v));
    }
    std::map<std::string, std::vector<size_t>> byMaterial;
    for (size_t i = 0; i < built.size(); i++)
        byMaterial[materialName(built[i])].push_back(i);
    std::vector<size_t> firstCorner(built.size() + 1, 0);
    for (size_t i = 0; i < built.size(); i++)
        firstCorner[i + 1] = firstCorner[i] + built[i].vertices.size();
    for (const auto &group : byMaterial) {
        text += "usemtl " + group.first + "\n";
        for (size_t i : group.second) {
            text += "f";
            for (size_t c = firstCorner[i]; c < firstCorner[i + 1]; c++)
                appendLine(text, " %u/%zu", corners[c], c + 1);
            text += "\n";
        }
    }
    return text;
}

std::string mtlText(const std::vector<BuiltPolygon> &built, const FileMaterials &materials,
                    const std::string &mtlPath)
{
    std::map<std::string, std::string> names;
    for (const BuiltPolygon &p : built) {
        const auto file = materials.found.find(p.source->texture);
        names[materialName(p)] = file == materials.found.end() ? "" : file->second;
    }
    std::string text = "# materials of a level built by mapconv\n";
    for (const auto &entry : names) {
        text += "newmtl " + entry.first + "\nKd 1.000 1.000 1.000\n";
        if (!entry.second.empty())
            text += "map_Kd " + relativeTo(entry.second, mtlPath) + "\n";
    }
    return text;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char **argv)
{
    const ProgramSpec program = {"mapconv", "MAP.t3d [OUTPUT.obj]", description};
    OptionParser parser(program, options, argc, argv);
    std::vector<std::string> files;
    bool info = false;
    int csg = -1; // decided by the map
    for (OptionStep step; (step = parser.next()) != OPTIONS_END;) {
        if (step == OPTIONS_EXIT)
            return 0;
        if (step == OPTIONS_ERROR)
            return 2;
        if (step == OPTIONS_OPERAND) {
            files.push_back(parser.value);
        } else if (parser.index == OPTION_INFO) {
            info = true;
        } else if (std::strcmp(parser.value, "on") == 0 || std::strcmp(parser.value, "off") == 0) {
            csg = std::strcmp(parser.value, "on") == 0;
        } else {
            parser.usageError("--csg takes on or off, not '%s'", parser.value);
            return 2;
        }
    }
    if (files.empty() || files.size() > 2 || (files.size() == 1 && !info)) {
        parser.usageError(files.empty()      ? "expected a map"
                          : files.size() > 2 ? "too many files"
                                             : "expected an output file (or --info)");
        return 2;
    }
    const std::string &mapPath = files[0];
    std::string outPath = files.size() > 1 ? files[1] : std::string();
    if (!outPath.empty() &&
        (outPath.size() < 4 || outPath.compare(outPath.size() - 4, 4, ".obj") != 0))
        outPath += ".obj";

    const auto readStart = std::chrono::steady_clock::now();
    T3DReader reader;
    errno = 0;
    if (!reader.loadFile(mapPath.c_str())) {
        std::fprintf(stderr, "mapconv: %s: %s\n", mapPath.c_str(),
                     errno ? std::strerror(errno) : "could not be read");
        return 1;
    }
    MaterialTable table;
    table.add("default", MaterialLibrary::CHECKER_SIZE, MaterialLibrary::CHECKER_SIZE,
              new Material(), 0);
    FileMaterials materials(table, mapPath.c_str());
    MapBrushes brushes;
    reader.readBrushes(brushes, table, nullptr, &materials);
    const double readTime = millisecondsSince(readStart);

    const bool withCsg = csg == -1 ? mapWantsCsg(brushes) : csg == 1;
    const auto buildStart = std::chrono::steady_clock::now();
    std::vector<BuiltPolygon> built;
    LevelBuildReport report;
    buildLevel(brushes, withCsg, built, report);
    const double buildTime = millisecondsSince(buildStart);
    for (const std::string &warning : report.warnings)
        std::fprintf(stderr, "mapconv: %s: %s\n", mapPath.c_str(), warning.c_str());
    if (built.empty()) {
        std::fprintf(stderr, "mapconv: %s: the map holds no polygons to draw\n", mapPath.c_str());
        return 1;
    }

    if (info) {
        std::printf("%s: built %s CSG\n", mapPath.c_str(), withCsg ? "with" : "without");
        std::printf(
            "brushes: %u added, %u subtracted, %u semisolid, %u not solid, %u movers, %u left out\n",
            report.added, report.subtracted, report.semisolid, report.notSolid, report.movers,
            report.skipped);
        std::printf("polygons: %u read, %u built\n", report.polygonsRead, report.polygonsBuilt);
        std::printf("time: %.1f ms reading, %.1f ms building\n", readTime, buildTime);
    }
    if (outPath.empty())
        return 0;
    const std::string mtlPath = outPath.substr(0, outPath.size() - 4) + ".mtl";
    const size_t slash = mtlPath.rfind('/');
    const std::string mtlName = slash == std::string::npos ? mtlPath : mtlPath.substr(slash + 1);
    std::string error;
    if (!writeFile(mtlPath, mtlText(built, materials, mtlPath), error) ||
        !writeFile(outPath, objText(built, mtlName), error)) {
        std::fprintf(stderr, "mapconv: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
