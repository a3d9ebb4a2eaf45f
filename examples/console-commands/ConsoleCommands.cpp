// console-commands: a demo on the Veltra framework that adds console
// commands and settings variables of its own, and records a camera flight
// and plays it back. It shows a wall of tiles; the settings variables Tiles
// (a number) and Colour (a text) say how many and in which colour. The
// console's "set Tiles 12" and set Colour "green" store them (kept for the
// next start); the wall reads them when its graphics load and on "wall".
// Its commands:
//   wall        reads Tiles and Colour again and says what the wall is now
//   tour FILE   records a flight round the wall to FILE and plays it in a
//               loop (frame times in demo.log; demostop stops it)
#include "app/CommandLine.h"
#include "platform/Settings.h"
#include "render/GLApp.h"
#include "renderer/Renderer.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

const float HALF_PI = 1.5707964f;
const float WALL_HALF_SIZE = 300.0f;
const int TOUR_RECORDS = 90;

struct NamedColour {
    const char *name;
    float rgb[3];
};
const NamedColour colours[] = {
    {"orange", {0.95f, 0.55f, 0.15f}}, {"green", {0.25f, 0.8f, 0.3f}},
    {"blue", {0.25f, 0.45f, 0.95f}},   {"red", {0.9f, 0.2f, 0.2f}},
    {"grey", {0.6f, 0.6f, 0.6f}},
};

// The word after a command's name, or null when the line is another command.
const char *argumentOf(const char *line, const char *command)
{
    const size_t length = std::strlen(command);
    if (std::strncmp(line, command, length) != 0 || (line[length] != ' ' && line[length] != '\0'))
        return nullptr;
    return line[length] == ' ' ? line + length + 1 : line + length;
}

} // namespace

class ConsoleCommands : public GLApp {
public:
    ConsoleCommands()
    {
        program.name = "console-commands";
        program.title = "Console commands";
        program.version = "1.0";
        program.purpose = "Shows a wall of tiles set by console commands and settings variables.";
    }

    PixelFormatRequest selectPixelFormat() override
    {
        PixelFormatRequest request;
        request.redBits = request.greenBits = request.blueBits = 8;
        request.depthBits = 24;
        return request;
    }

    void setViewport(int width, int height) override
    {
        GLApp::setViewport(width, height);
        if (width > 0 && height > 0)
            projection.setPerspective(HALF_PI * 0.8f, float(height) / float(width), 1, 5000);
    }

    bool load() override
    {
        readWall();
        return true;
    }

    // 600 units in front of the wall, looking at it along +z.
    void resetCamera() override
    {
        position = Vec3(0.0f, 0.0f, -600.0f);
        angles.wx = angles.wy = angles.wz = 0.0f;
    }

    bool drawFrame() override
    {
        glClearColor(0.05f, 0.05f, 0.07f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection.m);
        modelview.setRotation(-angles.wx, -angles.wy, -angles.wz);
        modelview.translate(-position);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelview.m);
        renderer->resetState();
        renderer->apply();
        const float step = 2.0f * WALL_HALF_SIZE / float(tiles);
        glBegin(GL_QUADS);
        for (int row = 0; row < tiles; row++) {
            for (int column = 0; column < tiles; column++) {
                const float shade = (row + column) % 2 ? 0.75f : 1.0f;
                glColor3f(colour[0] * shade, colour[1] * shade, colour[2] * shade);
                const float x = -WALL_HALF_SIZE + column * step, y = -WALL_HALF_SIZE + row * step;
                const float gap = step * 0.04f;
                glVertex3f(x + gap, y + gap, 0.0f);
                glVertex3f(x + step - gap, y + gap, 0.0f);
                glVertex3f(x + step - gap, y + step - gap, 0.0f);
                glVertex3f(x + gap, y + step - gap, 0.0f);
            }
        }
        glEnd();
        return true;
    }

    bool processCommand(const char *line, String &output) override
    {
        if (const char *file = argumentOf(line, "tour"))
            return tour(file, output);
        if (argumentOf(line, "wall")) {
            readWall();
            output.appendFormat("The wall: %d x %d tiles, %s (set Tiles 2-32, set Colour \"%s\")",
                                tiles, tiles, colourName.c_str(), colours[1].name);
            return true;
        }
        return GLApp::processCommand(line, output);
    }

private:
    // The settings variables, read when the graphics load and on "wall"
    // (never per frame: that would read the settings file every frame).
    void readWall()
    {
        SettingsStore settings;
        int32_t count = 8;
        std::string name = "orange";
        if (settings.open()) {
            settings.readDword(count, "Tiles");
            settings.readString(name, "Colour");
        }
        tiles = count < 2 ? 2 : count > 32 ? 32 : int(count);
        colourName = colours[0].name;
        for (int c = 0; c < 3; c++)
            colour[c] = colours[0].rgb[c];
        for (const NamedColour &known : colours) {
            if (name == known.name) {
                colourName = known.name;
                for (int c = 0; c < 3; c++)
                    colour[c] = known.rgb[c];
            }
        }
    }

    // A flight is one camera record a frame: the framework's recorder
    // writes each pose as it would while the user flies, then "demoplay"
    // plays the file like any recorded one.
    bool tour(const char *file, String &output)
    {
        if (*file == '\0' || recording || !beginRecording(file)) {
            output.append(
                "tour FILE: records a flight round the wall to FILE (not while recording)");
            return true;
        }
        const Vec3 start = position;
        for (int i = 0; i < TOUR_RECORDS; i++) {
            const float turn = 4.0f * HALF_PI * float(i) / TOUR_RECORDS;
            position = Vec3(120.0f * std::sin(turn), 80.0f * std::sin(2.0f * turn),
                            -600.0f + 150.0f * std::cos(turn));
            recordFrame();
        }
        stopRecording();
        position = start;
        String played;
        GLApp::processCommand((std::string("demoplay ") + file).c_str(), played);
        output.appendFormat("Recorded %d camera records to %s. %s", TOUR_RECORDS, file,
                            played.data);
        return true;
    }

    int tiles = 8;
    std::string colourName;
    float colour[3] = {1.0f, 1.0f, 1.0f};
};

int main(int argc, char **argv)
{
    static ConsoleCommands app;
    return runFramework(app, argc, argv);
}
