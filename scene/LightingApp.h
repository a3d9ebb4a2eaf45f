// LightingApp: the lighting demonstration. It loads the level from map.t3d with
// the one material "Demwall", moves two coloured point lights along fixed
// curves of the framework's time, renders per light a distance cube map and a
// per-pixel lighting pass, gives polygons no light reached the ambient level,
// and marks each light with an additive glow sprite.
#pragma once

#include "core/Array.h"
#include "core/Math.h"
#include "core/String.h"
#include "render/GLApp.h"
#include "render/Renderer.h"
#include "scene/Polygon.h"

class LightingApp : public GLApp {
public:
    LightingApp();
    // Deletes what an unload left behind (normally nothing) and the materials.
    ~LightingApp() override;

    PixelFormatRequest selectPixelFormat() override;
    void resetCamera() override;
    bool init() override;
    // Extension check, shadow cube map, fragment programs, textures, material
    // and map, in this order: the order fixes the identifiers the passes use.
    bool load() override;
    bool unload() override;
    bool drawFrame() override;

    // The shadow and lighting passes of both lights, then the ambient pass.
    void drawLights();
    // The lights' positions and colours at time t (seconds).
    void placeLights(float t);

    // The map reader's filter: bit 0, bit 8 or the sign bit rejects a polygon.
    static bool acceptPolygonFlags(int flags);
    // The text of the "Missing extensions" box for what the extension loader
    // reported, or an empty string when both required extensions are there.
    static String missingExtensionsText(bool fragmentProgram, bool renderTexture);

    enum { LIGHT_COUNT = 2 };

    TextureID baseTexture, bumpTexture, glossTexture;
    TextureID shadowMap; // also its RenderTargetID
    TextureID lightSprite;
    ShaderID lightingProgram, distanceProgram;
    MaterialTable materials;
    // Owned; every entry is a MapPolygon (the reader's factory makes them).
    Array<Polygon *> polygons;
    Vec3 lightPositions[LIGHT_COUNT];
    Vec4 lightColors[LIGHT_COUNT];
};

// Fixed values of the demonstration.
const float LIGHT_RADIUS = 1800.0f;
const int SHADOW_MAP_SIZE = 512;
const float GLOW_SIZE = 30.0f; // half the size of a glow sprite, world units
