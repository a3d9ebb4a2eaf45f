// LightingApp: loading the level and its resources, and the frame: per light
// the six faces of the distance cube map and the lighting pass, the ambient
// pass, the glow sprites. A frame allocates nothing and reads no file.
#include "scene/LightingApp.h"

#include "platform/MessageBox.h"
#include "render/Extensions.h"
#include "render/Overlay.h"
#include "scene/MapPolygon.h"
#include "scene/T3DReader.h"

#include <cmath>

namespace {

const float HALF_PI = 1.5707964f;

MapPolygon &mapPolygon(Polygon *polygon)
{
    // The reader's factory is createMapPolygon: every entry is a MapPolygon.
    return *static_cast<MapPolygon *>(polygon);
}

// The driver's compile message of the program loaded last, or an empty string.
String programErrorString(const char *fileName)
{
    String text;
    const GLubyte *message = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    if (message && *message) {
        text.append(fileName);
        text.append(": ");
        text.append(reinterpret_cast<const char *>(message));
    }
    return text;
}

// The distances are packed across the 8-bit channels. Filtering packed
// values mixes the coarse channel of neighbouring texels, and where the
// filter's result is itself 8 bits (llvmpipe, many GPUs) the coarse step is
// rounded away: scattered false shadows several units deep. Point sampling
// keeps every lookup an exact stored distance.
void sampleNearest(GLuint cubeTexture)
{
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP_ARB, &bound);
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, cubeTexture);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, GLuint(bound));
}

} // namespace

LightingApp::LightingApp()
    : baseTexture(-1), bumpTexture(-1), glossTexture(-1), shadowMap(-1), lightSprite(-1),
      lightingProgram(-1), distanceProgram(-1)
{
    placeLights(0.0f);
}

LightingApp::~LightingApp()
{
    for (unsigned i = 0; i < polygons.getCount(); i++)
        delete polygons[i];
    polygons.reset();
}

PixelFormatRequest LightingApp::selectPixelFormat()
{
    PixelFormatRequest request;
    request.redBits = 8;
    request.greenBits = 8;
    request.blueBits = 8;
    request.alphaBits = 8;
    request.depthBits = 16;
    return request;
}

void LightingApp::resetCamera()
{
    position = Vec3(-800.0f, -40.0f, 0.0f);
    angles.wx = 0.0f;
    angles.wy = -HALF_PI;
    angles.wz = 0.0f;
}

bool LightingApp::init()
{
    // Not changed on resizes: the view keeps its 4:3 shape in any window.
    projection.setPerspective(HALF_PI, 0.75f, 1.0f, 4000.0f);
    return true;
}

bool LightingApp::acceptPolygonFlags(int flags)
{
    return (flags & 0x1) == 0 && (flags & 0x100) == 0 && flags >= 0;
}

String LightingApp::missingExtensionsText(bool fragmentProgram, bool renderTexture)
{
    const struct {
        const char *name;
        bool present;
    } required[] = {
        {"GL_ARB_fragment_program", fragmentProgram},
        {"WGL_ARB_render_texture", renderTexture},
    };
    String supported, missing;
    for (const auto &extension : required) {
        String &list = extension.present ? supported : missing;
        list.append(extension.name);
        list.append("\n");
    }
    String text;
    if (missing.length == 0)
        return text;
    text.append("The following required OpenGL extensions are supported:\n\n");
    text.append(supported);
    text.append("\nToo bad, these required OpenGL extensions aren't supported by the graphic "
                "card and driver you're using:\n\n");
    text.append(missing);
    text.append("\nThis application will now exit.");
    return text;
}

bool LightingApp::load()
{
    if (!renderer)
        return false;
    // The programs loaded below are new objects, whatever they are called.
    MapPolygon::forgetLightingParameters();

    const String missing = missingExtensionsText(GL_ARB_fragment_program, WGL_ARB_render_texture);
    if (missing.length != 0) {
        platform::showMessageBox("Missing extensions", missing.data, platform::MESSAGEBOX_ERROR);
        return false;
    }

    // The first texture: TextureID 0, which the lighting pass samples on unit 3.
    shadowMap = renderer->addRenderTarget(SHADOW_MAP_SIZE, SHADOW_MAP_SIZE, false, true, 0);
    if (shadowMap != -1)
        sampleNearest(renderer->textures[unsigned(shadowMap)].handle);

    // ShaderID 0 and 1, in this order. Each program's compile message is
    // taken right after its upload: loading the next one replaces it.
    const char *const programFiles[2] = {"Phong.fsh", "Distance.fsh"};
    String programErrors[2];
    lightingProgram = renderer->addShader(GL_FRAGMENT_PROGRAM_ARB, programFiles[0]);
    programErrors[0] = programErrorString(programFiles[0]);
    distanceProgram = renderer->addShader(GL_FRAGMENT_PROGRAM_ARB, programFiles[1]);
    programErrors[1] = programErrorString(programFiles[1]);
    int shown = 0;
    for (int check = 0; check < 2; check++) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            continue;
        while (shown < 2 && programErrors[shown].length == 0)
            shown++;
        String text;
        if (shown < 2) {
            text = programErrors[shown++];
        } else {
            const GLubyte *message = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
            if (message && *message)
                text.append(reinterpret_cast<const char *>(message));
            else
                appendGLErrorName(text, error);
        }
        platform::showMessageBox("Error", text.data, platform::MESSAGEBOX_ERROR);
    }

    baseTexture = renderer->addTexture("../Textures/Oxidated.jpg", 0);
    bumpTexture = renderer->addTexture("../Textures/OxidatedBump.png", TEX_NORMAL_MAP);
    glossTexture = renderer->addTexture("../Textures/OxidatedGloss.png", 0);
    lightSprite = renderer->addFalloffTexture(64, 0);
    fontTexture = renderer->addTexture("../Textures/font2.dds", 0);

    Material *material = new Material();
    material->textures[0] = baseTexture;
    material->textures[1] = bumpTexture;
    material->textures[2] = glossTexture;
    material->count = 3;
    materials.add("Demwall", 256, 256, material, 0);

    T3DReader reader;
    reader.read("map.t3d", polygons, materials, createMapPolygon, acceptPolygonFlags,
                Vec3(0.0f, 0.0f, 0.0f));
    fixTJunction(polygons);
    return true;
}

bool LightingApp::unload()
{
    MapPolygon::forgetLightingParameters();
    for (unsigned i = 0; i < polygons.getCount(); i++) {
        delete polygons[i];
        polygons[i] = nullptr;
    }
    polygons.reset();
    materials.clear();
    return true;
}

void LightingApp::placeLights(float t)
{
    lightPositions[0] = Vec3(600.0f * std::cos(0.53f * t), 0.0f, 80.0f);
    lightPositions[1] =
        Vec3(150.0f * std::sin(t) + 330.0f * std::cos(t),
             150.0f * std::sin(0.42f * t) * std::cos(0.63f * t) + 50.0f,
             330.0f * std::cos(t) - 50.0f * std::sin(t));
    lightColors[0] = Vec4(1.0f, 1.0f, 0.0f, 1.0f);
    lightColors[1] = Vec4(0.0f, 1.0f, 1.0f, 1.0f);
}

bool LightingApp::drawFrame()
{
    if (!renderer)
        return false;

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);

    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.m);
    modelview.setRotation(-angles.wx, -angles.wy, -angles.wz);
    modelview.translate(-position);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelview.m);

    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    placeLights(time);
    drawLights();

    // Camera-facing quads: the view rotation's first two rows are the
    // camera's right and up axes in scene coordinates.
    const Vec3 right(modelview.m[0], modelview.m[4], modelview.m[8]);
    const Vec3 up(modelview.m[1], modelview.m[5], modelview.m[9]);
    renderer->setBlending(BLEND_ONE, BLEND_ONE, BLENDEQ_ADD);
    renderer->setTexture(0, lightSprite);
    renderer->apply();
    glDepthMask(GL_FALSE);
    glBegin(GL_QUADS);
    for (int k = 0; k < LIGHT_COUNT; k++) {
        const Vec3 &light = lightPositions[k];
        glColor3fv(&lightColors[k].x);
        const Vec3 corners[4] = {
            light + GLOW_SIZE * (up - right),
            light + GLOW_SIZE * (right + up),
            light + GLOW_SIZE * (right - up),
            light - GLOW_SIZE * (right + up),
        };
        static const float texCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int c = 0; c < 4; c++) {
            glTexCoord2f(texCoords[c][0], texCoords[c][1]);
            glVertex3fv(&corners[c].x);
        }
    }
    glEnd();
    glDepthMask(GL_TRUE);
    return true;
}

void LightingApp::drawLights()
{
    const unsigned count = polygons.getCount();
    for (unsigned i = 0; i < count; i++)
        mapPolygon(polygons[i]).lit = false;

    Mat4 cubeProjection;
    cubeProjection.setPerspective(HALF_PI, 1.0f, 1.0f, 3000.0f);
    for (int k = 0; k < LIGHT_COUNT; k++) {
        const Vec3 &light = lightPositions[k];

        // The distance cube map of this light. The render target keeps the
        // window's matrices, viewport, front face and enables for the return.
        // Without a target (the driver refused it) there is nothing to draw
        // into: distances must not land in the window.
        if (shadowMap != -1) {
            renderer->changeRenderTarget(shadowMap);
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(cubeProjection.m);
            glDepthFunc(GL_LEQUAL);
            glEnable(GL_DEPTH_TEST);
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            glFrontFace(GL_CW);
            glMatrixMode(GL_MODELVIEW);
            for (int face = 0; face < 6; face++) {
                renderer->setCubeFace(shadowMap, face);
                glClear(GL_DEPTH_BUFFER_BIT);
                Mat4 faceView;
                faceView.setCubeFaceView(face);
                glLoadMatrixf(faceView.m);
                glTranslatef(-light.x, -light.y, -light.z);
                for (unsigned i = 0; i < count; i++)
                    mapPolygon(polygons[i]).drawShadow(*renderer, light, LIGHT_RADIUS);
            }
            renderer->changeRenderTarget(-1);
        }

        // Local parameters go to the bound program: the distance program is
        // still bound from the cube map, so bind the lighting program first.
        renderer->setShader(lightingProgram);
        renderer->apply();
        if (glProgramLocalParameter4fvARB)
            glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 1, &lightColors[k].x);

        for (unsigned i = 0; i < count; i++)
            mapPolygon(polygons[i]).drawLighting(*renderer, position, light, LIGHT_RADIUS);
    }

    MapPolygon::beginAmbientPass();
    for (unsigned i = 0; i < count; i++)
        mapPolygon(polygons[i]).drawAmbient(*renderer);
}
