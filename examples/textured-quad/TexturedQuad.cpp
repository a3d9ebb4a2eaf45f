// textured-quad: the smallest program on the Veltra framework that shows a
// picture file (any of DDS, PNG, JPEG, TGA, BMP, PCX) on a quad filling most
// of the window. Everything else (window, menu, console, screenshots)
// comes from the framework.
#include "app/CommandLine.h"
#include "image/Image.h"
#include "render/GLApp.h"
#include "renderer/Renderer.h"

#include <GL/gl.h>

#ifndef VELTRA_DATA_DIR
#error "VELTRA_DATA_DIR: the framework's data folder (Veltra_DATA_DIR of find_package(Veltra))"
#endif

struct QuadOptions {
    std::string picture = VELTRA_DATA_DIR "/Textures/Oxidated.jpg";
};

// --picture FILE, after the framework's own options in --help.
const OptionRow<QuadOptions> quadOptionRows[] = {
    {{"--picture", "FILE", "the picture to show (default: the framework's wall texture)"},
     [](QuadOptions &o, const char *a) { return readFileNameOption(a, o.picture); }},
};

class TexturedQuad : public GLApp {
public:
    TexturedQuad()
    {
        program.name = "textured-quad";
        program.title = "Textured quad";
        program.version = "1.0";
        program.purpose = "Shows a picture file on a quad.";
    }
    ApplicationOptions commandLineOptions() override { return {quadOptionRows, quadOptions}; }

    PixelFormatRequest selectPixelFormat() override
    {
        PixelFormatRequest request;
        request.redBits = request.greenBits = request.blueBits = 8;
        return request;
    }

    // A file that cannot be read ends the program with the reason.
    bool load() override
    {
        const char *file = quadOptions.picture.c_str();
        picture = renderer->addTexture(file, TEX_CLAMP_S | TEX_CLAMP_T);
        if (picture == -1) {
            reportProblem(Image::getLastError()); // names the file
            commandLineStatus = 1;
        }
        return picture != -1;
    }

    // Corners in clip space (x right, y up); picture rows run top first.
    bool drawFrame() override
    {
        glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        renderer->setTexture(0, picture);
        renderer->apply();
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1), glVertex2f(-0.9f, -0.9f);
        glTexCoord2f(1, 1), glVertex2f(0.9f, -0.9f);
        glTexCoord2f(1, 0), glVertex2f(0.9f, 0.9f);
        glTexCoord2f(0, 0), glVertex2f(-0.9f, 0.9f);
        glEnd();
        return true;
    }

private:
    QuadOptions quadOptions;
    TextureID picture = -1;
};

int main(int argc, char **argv)
{
    static TexturedQuad app;
    return runFramework(app, argc, argv);
}
