// LightingApp: the lighting demonstration. It loads a level (map.t3d, or the
// map of --map or of the console's "map" command) with the bundled material
// "Demwall" and the materials its texture names find. It lights it with two
// coloured point lights moving along fixed curves of the framework's time,
// placed and scaled to the level's bounding box ("demo"), with the level's
// own lights ("map", see LevelLights), or with both ("map+demo"). Per light
// it draws a distance cube map (the level's once) and a per-pixel lighting
// pass (for the moving two, one pass for both on the polygons both reach),
// gives polygons no light reached the ambient level, and marks each moving
// light with an additive glow sprite.
#pragma once

#include "core/Array.h"
#include "core/Math.h"
#include "core/String.h"
#include "render/GLApp.h"
#include "renderer/Renderer.h"
#include "scene/LevelLights.h"
#include "scene/Polygon.h"
#include "scene/StaticGeometry.h"

#include <memory>
#include <string>
#include <vector>

class MaterialLibrary;
class T3DReader;
struct MapActors;
struct MapBrushes;

// The lighting demo's own command-line options (its rows in LightingApp.cpp).
struct LightingOptions {
    std::string mapFile; // --map FILE: the level to show; empty: the bundled map.t3d
    std::string lights;  // --lights demo|map|map+demo; empty: as stored, else demo
    std::string csg; // --csg on|off: build a user's level with or without CSG; empty: by the map
};

// Which lights light the level: the two moving lights, the map's own, or both.
enum LightsMode { LIGHTS_DEMO = 1, LIGHTS_MAP = 2, LIGHTS_BOTH = 3 };
// The mode that a --lights value, the console's "lights" word or the Lights
// setting names ("demo", "map", "map+demo", in any letter case); 0 for any
// other text. lightsModeName is the name of a mode, null for no mode.
int lightsModeOf(const char *name);
const char *lightsModeName(int mode);

class LightingApp : public GLApp {
public:
    LightingApp();
    // Deletes what an unload left behind (normally nothing) and the materials.
    ~LightingApp() override;

    PixelFormatRequest selectPixelFormat() override;
    void resetCamera() override;
    // Sets the projection and starts reading the bundled textures on a worker
    // thread, so that their decoding overlaps the window's and the driver's
    // start; the first load takes them.
    bool init() override;
    // Extension check, shadow cube map, fragment programs, textures, material
    // and map, in this order: the order fixes the identifiers the passes use.
    bool load() override;
    bool unload() override;
    bool drawFrame() override;
    // "map FILE": the level of FILE in place of the current one.
    // "lights demo|map|map+demo": the level lit so from now on, and the
    // choice kept in the settings (Lights) for later starts; "lights"
    // alone says which lights are on.
    bool processCommand(const char *line, String &output) override;
    // --map, --lights and --csg, into lightingOptions.
    ApplicationOptions commandLineOptions() override;

    // How a level file becomes polygons. The bundled level is read as it is
    // stored; a user's level (--map, "map") is built as UnrealEd builds it:
    // brushes placed by their transforms, with CSG when the map holds a
    // subtracting brush (or as --csg and the Csg setting say).
    enum LevelKind { BUNDLED_LEVEL, USER_LEVEL };

    // Reads the level of path and makes it the current one: its polygons,
    // materials and textures, start spot, bounds and light placement. On
    // failure error holds "path: reason" and the current level is untouched.
    // Needs the renderer (load's resources) to exist.
    bool loadLevel(const char *path, String &error, LevelKind kind = USER_LEVEL);
    // The bundled level when path is the data folder's map.t3d (the working
    // directory's), whatever it is called; else a user's level.
    static LevelKind levelKindOf(const char *path);
    // Whether a user's level of brushes is built with CSG: --csg, else the
    // Csg setting (1 or 0), else whether the map carves (mapWantsCsg).
    bool levelWantsCsg(const MapBrushes &brushes) const;
    // The texture memory a level may take, in bytes: the TextureMemory
    // setting (MB), else 1 GB or a quarter of the machine's memory.
    static uint64_t textureBudget();
    // Deletes the current level's polygons, materials and textures.
    void releaseLevel();
    // The steps of loadLevel. readLevelPolygons reads the map's polygons
    // (the bundled level as stored, a user's level built from its brushes);
    // reportLevelProblems says what the map's actors and textures lacked;
    // takeLevel makes the new polygons, materials and textures the current
    // ones; fitToBounds scales the lights' curves, radius and view to the
    // level's box; placeStart puts the start spot; prepareLevel readies the
    // map's lights and the vertex buffers for the frames.
    void readLevelPolygons(T3DReader &reader, const char *path, LevelKind kind,
                           MaterialTable &table, MaterialLibrary &library, MapActors &actors,
                           Array<Polygon *> &polygons);
    void reportLevelProblems(const char *path, const MapActors &actors,
                             const MaterialLibrary &library);
    void takeLevel(MaterialTable &newMaterials, Array<Polygon *> &newPolygons,
                   Array<TextureID> &newTextures);
    void fitToBounds(const Vec3 &low, const Vec3 &high);
    void placeStart(const MapActors &actors);
    void prepareLevel(const MapActors &actors);

    // The shadow and lighting passes of both lights, then the ambient pass.
    void drawLights();
    // With the level's own lights: the moving lights' cube maps (if they
    // are on), the ambient pass under every polygon, then each light adds.
    void drawWithLevelLights();
    // Makes mode (LightsMode) the lights of the level; the level's own are
    // prepared for the camera at eye (their polygons gathered once, their
    // cube maps planned and, in reproducible runs, all drawn at once).
    void setLightsMode(int mode, const Vec3 &eye);
    // The parts of the frames: the moving lights' cube maps, drawn before
    // the window's passes when both exist (false: each is drawn before its
    // light's pass); the depth pass; a moving light's lighting pass; the
    // ambient pass of the polygons no pass has lit; the glow sprites; the
    // level lights' progress bar and shadow count.
    bool drawDemoShadowMaps();
    TextureID demoShadowCube(int k) const;
    void drawDepthPass();
    void drawDemoLight(int k, bool grouped);
    void drawAmbientPass();
    void drawGlows();
    void drawShadowProgress();
    bool demoLightsOn() const { return lightsMode != LIGHTS_MAP; }
    bool levelLightsOn() const { return (lightsMode & LIGHTS_MAP) != 0; }
    // The six faces of the distance cube map target for a light there; needs
    // depth writes on, and leaves the target current.
    void drawShadowMap(const Vec3 &light, RenderTargetID target);
    // One light's lighting pass and the ambient pass from staticGeometry,
    // each skipping what the view cannot show.
    void drawLighting(const Vec3 &light, TextureID shadowCube, float &programAmbient);
    void drawAmbient();
    // The two-light pass (Phong2.fsh) of the polygons both lights reach,
    // before the lights' own passes; needs both cube maps (cubes).
    void drawPairLighting(const TextureID *cubes);
    // The lights' positions and colours at time t (seconds).
    void placeLights(float t);

    // The map reader's filter: bit 0, bit 8 or the sign bit rejects a polygon.
    static bool acceptPolygonFlags(int flags);
    // The text of the "Missing extensions" box for what the extension loader
    // reported, or an empty string when both required extensions are there.
    static String missingExtensionsText(bool fragmentProgram, bool renderTexture);

    enum { LIGHT_COUNT = 2 };
    // Every level draws all its passes from a vertex buffer
    // (useStaticGeometry): a few array draws a frame instead of a fan per
    // polygon, light and face. Without it (a level that did not build, or a
    // test comparing the two) the passes draw in immediate mode.

    TextureID baseTexture; // the gloss in its alpha
    TextureID bumpTexture;
    TextureID shadowMap;       // also its RenderTargetID
    TextureID secondShadowMap; // the second light's, -1 when the driver refused it
    TextureID lightSprite;
    ShaderID lightingProgram, distanceProgram;
    MaterialTable materials;
    // Owned; every entry is a MapPolygon (the reader's factory makes them).
    Array<Polygon *> polygons;
    Vec3 lightPositions[LIGHT_COUNT];
    Vec4 lightColors[LIGHT_COUNT];

    LightingOptions lightingOptions;
    // The level file (relative to the working directory or absolute) and
    // what its load found. The start spot and light placement are those of
    // the bundled level until a level is loaded.
    String mapFile;
    LevelKind levelKind;
    Array<TextureID> levelTextures; // the level's own, removed with it
    Vec3 boundsLow, boundsHigh;
    Vec3 startPosition;
    Angles startAngles;
    // Light paths: p -> pathScale * p + pathOffset, per axis; the radius, the
    // cube-face far plane and the glow size scale by worldScale.
    Vec3 pathScale, pathOffset;
    float worldScale;
    float lightRadius;
    // Which lights are on (LightsMode); 0 until the first load picks them
    // from the command line, the settings or the default.
    int lightsMode;
    // The level's light actors, and what is made of them once they are on.
    Array<MapLight> mapLights;
    LevelLights levelLights;
    bool levelLightsBuilt;
    // The memory the level lights' cube maps may take (ShadowMemory, MB).
    double shadowBudget;
    // Standard error tells of the cube maps drawn during the frames once
    // that has taken this long (seconds since the level loaded).
    double shadowBuildStarted;
    double shadowReportedAt;
    StaticGeometry staticGeometry;
    bool useStaticGeometry;
    // With the static geometry: each light's six cube faces in one layered
    // draw, where the driver can (else one draw per face).
    bool useLayeredShadow;
    // With the static geometry and both cube maps: the polygons both lights
    // reach in one pass of the two-light program (pairLightingProgram, -1
    // where it did not load), pixels rounded once instead of per light.
    bool usePairLighting;
    ShaderID pairLightingProgram = -1;
    std::vector<unsigned> drawnPolygons;   // a lighting pass's, in drawing order
    std::vector<unsigned char> bothLights; // per polygon: drawn by the two-light pass

    // The bundled textures' pictures, ready for upload (LightingApp.cpp).
    struct BundledPictures;
    class BundledReadAhead;
    // The pictures load uploads, read in folder (empty: the working directory).
    static BundledPictures readBundledPictures(bool rgbOrder, const std::string &folder);

private:
    std::unique_ptr<BundledReadAhead> readAhead; // from init to the first load
};

// Fixed values of the demonstration.
const float LIGHT_RADIUS = 1800.0f; // for the bundled level; others scale it
const int SHADOW_MAP_SIZE = 512;
const int DEFAULT_SHADOW_MEMORY = 256; // MB for the level lights' cube maps
// How long a frame may spend on the level lights' cube maps still to draw.
const double SHADOW_SECONDS_PER_FRAME = 0.05;
const float GLOW_SIZE = 30.0f; // half the size of a glow sprite, world units
// The bounding box of the bundled level, which the light paths were drawn
// for: another level's box maps the paths onto itself from this one.
constexpr Vec3 HOME_BOUNDS_LOW(-1000.0f, -150.0f, -520.0f);
constexpr Vec3 HOME_BOUNDS_HIGH(2100.0f, 350.0f, 520.0f);

// The colour of an Unreal light: hue 0..255 round the colour circle,
// saturation 255 white and 0 the pure hue, brightness 128 or more full.
Vec4 mapLightColor(float hue, float saturation, float brightness);
