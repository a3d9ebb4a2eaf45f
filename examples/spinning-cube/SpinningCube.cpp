// spinning-cube: a small demo on the Veltra framework. A textured cube spins
// in front of the camera, lit by one white light; everything around it
// comes from the framework through its hooks: the window and menu, free
// flight and mouse look, the console (with one command of the demo's own,
// "spin"), the frame-rate counter, screenshots and camera-flight recording.
//
// The hooks this demo overrides, in the order the framework calls them:
// init once at start; selectPixelFormat (from GLApp's initAPI) while the
// window is made, then load, and setViewport on every size change;
// resetCamera once the first window exists; every frame animate, then
// drawFrame; onKey and processCommand as input arrives; unload when the
// window closes. The framework's defaults do the rest.
#include "app/CommandLine.h"
#include "image/Image.h"
#include "render/GLApp.h"
#include "renderer/Renderer.h"

#include <GL/gl.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#ifndef VELTRA_DATA_DIR
#error "VELTRA_DATA_DIR: the framework's data folder (Veltra_DATA_DIR of find_package(Veltra))"
#endif

namespace {

const float HALF_PI = 1.5707964f;
const int TEXTURE_SIZE = 128;
const int KEY_P = 80; // virtual-key code of P: pauses the spin

// A checkerboard of two warm colours with a dark groove between the squares,
// made in memory: the demo ships no texture file of its own.
Image *makeCheckerboard()
{
    const int squares = 4, cell = TEXTURE_SIZE / squares;
    unsigned char *pixels = new unsigned char[TEXTURE_SIZE * TEXTURE_SIZE * 3];
    for (int y = 0; y < TEXTURE_SIZE; y++) {
        for (int x = 0; x < TEXTURE_SIZE; x++) {
            unsigned char *p = pixels + (y * TEXTURE_SIZE + x) * 3;
            const bool light = ((x / cell) + (y / cell)) % 2 == 0;
            const bool groove = x % cell < 3 || y % cell < 3;
            p[0] = groove ? 40 : light ? 235 : 200;
            p[1] = groove ? 30 : light ? 190 : 90;
            p[2] = groove ? 25 : light ? 120 : 40;
        }
    }
    Image *image = new Image();
    image->setPixels(pixels, TEXTURE_SIZE, TEXTURE_SIZE, FORMAT_RGB8, true, false);
    image->createMipMaps();
    return image;
}

// The cube's six faces: normal, then four corners in the order drawn.
const float faces[6][5][3] = {
    {{0, 0, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
    {{0, 0, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
    {{1, 0, 0}, {1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},
    {{-1, 0, 0}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
    {{0, 1, 0}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},
    {{0, -1, 0}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
};
const float texCoords[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

} // namespace

class SpinningCube : public GLApp {
public:
    // Who the program is: --help, --version, the window title, the About
    // box, ~/.config/spinning-cube/settings and spinning-cube-NN.png follow.
    SpinningCube()
    {
        program.name = "spinning-cube";
        program.title = "Spinning cube";
        program.version = "1.0";
        program.purpose = "Shows a lit, textured cube spinning in front of the camera.";
    }

    // 8 bits per colour channel and a depth buffer; no alpha or stencil.
    PixelFormatRequest selectPixelFormat() override
    {
        PixelFormatRequest request;
        request.redBits = request.greenBits = request.blueBits = 8;
        request.depthBits = 24;
        return request;
    }

    // The projection follows the window's shape (GLApp sets the viewport).
    void setViewport(int width, int height) override
    {
        GLApp::setViewport(width, height);
        if (width > 0 && height > 0)
            aspect = float(height) / float(width);
        projection.setPerspective(HALF_PI * 0.8f, aspect, 1.0f, 2000.0f);
    }

    bool init() override
    {
        projection.setPerspective(HALF_PI * 0.8f, aspect, 1.0f, 2000.0f);
        return true;
    }

    // Runs for every new window (a restart makes the graphics anew); the
    // renderer owns what it hands out and frees it in closeAPI.
    bool load() override
    {
        if (!renderer)
            return false;
        cubeTexture = renderer->addTexture(makeCheckerboard(), 0);
        // Without the font the demo runs on; only the overlays stay empty.
        fontTexture = renderer->addTexture(VELTRA_DATA_DIR "/Textures/font2.dds", 0);

        // The light stands still in eye space, above and behind the viewer.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const GLfloat lightPosition[4] = {-120.0f, 160.0f, -200.0f, 1.0f};
        const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const GLfloat ambient[4] = {0.15f, 0.15f, 0.18f, 1.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_SPECULAR, white);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        // The camera looks along +z: the viewer must be the eye, not +z.
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 32.0f);
        glEnable(GL_LIGHT0);
        glEnable(GL_NORMALIZE);
        return cubeTexture != -1;
    }

    bool unload() override
    {
        cubeTexture = -1;
        return true;
    }

    // 420 units in front of the cube, looking at it.
    void resetCamera() override
    {
        position = Vec3(0.0f, 0.0f, -420.0f);
        angles.wx = angles.wy = angles.wz = 0.0f;
    }

    void animate() override
    {
        if (!paused)
            spinAngle = std::fmod(spinAngle + spinSpeed * frameTime, 360.0f);
    }

    bool drawFrame() override
    {
        if (!renderer)
            return false;
        glClearColor(0.05f, 0.06f, 0.09f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);

        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection.m);
        // Free flight and demo playback read modelview for the camera axes.
        modelview.setRotation(-angles.wx, -angles.wy, -angles.wz);
        modelview.translate(-position);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelview.m);
        glRotatef(spinAngle, 0.3f, 1.0f, 0.2f);
        glScalef(80.0f, 80.0f, 80.0f);

        renderer->setTexture(0, cubeTexture);
        renderer->setCombine(0, ENV_MODULATE, ENV_MODULATE);
        renderer->apply();
        glEnable(GL_LIGHTING);
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_QUADS);
        for (const auto &face : faces) {
            glNormal3fv(face[0]);
            for (int c = 0; c < 4; c++) {
                glTexCoord2fv(texCoords[c]);
                glVertex3fv(face[c + 1]);
            }
        }
        glEnd();
        // The overlays that follow are drawn unlit.
        glDisable(GL_LIGHTING);
        return true;
    }

    void onKey(unsigned key, bool pressed) override
    {
        if (pressed && key == KEY_P)
            paused = !paused;
        GLApp::onKey(key, pressed);
    }

    // "spin DEGREES": the spin speed in whole degrees per second; the
    // framework's and GLApp's commands otherwise.
    bool processCommand(const char *line, String &output) override
    {
        if (std::strncmp(line, "spin", 4) != 0 || (line[4] != ' ' && line[4] != '\0'))
            return GLApp::processCommand(line, output);
        char *end = nullptr;
        errno = 0;
        const long speed = std::strtol(line + 4, &end, 10);
        if (end == line + 4 || *end != '\0' || errno != 0 || speed < -3600 || speed > 3600) {
            output.appendFormat("Spinning at %d degrees per second; spin DEGREES (-3600 to "
                                "3600) changes it",
                                spinSpeed);
            return true;
        }
        spinSpeed = int(speed);
        output.appendFormat("Spinning at %d degrees per second", spinSpeed);
        return true;
    }

private:
    TextureID cubeTexture = -1;
    float aspect = 0.75f;
    float spinAngle = 0.0f;
    int spinSpeed = 45; // degrees per second
    bool paused = false;
};

int main(int argc, char **argv)
{
    static SpinningCube app; // made inside main, after the framework's own objects
    return runFramework(app, argc, argv);
}
