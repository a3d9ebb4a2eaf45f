// render-to-texture: a demo on the Veltra framework that draws into a
// render target every frame (a turning triangle on a teal ground) and then
// uses the target as the texture of a quad in the window. The renderer owns
// the target: it is made in load, like any texture, and freed with the
// window's graphics.
#include "app/CommandLine.h"
#include "render/GLApp.h"
#include "renderer/Renderer.h"

#include <GL/gl.h>

#include <cmath>

namespace {

const int TARGET_SIZE = 256;

void drawTriangle(float degrees)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(degrees, 0.0f, 0.0f, 1.0f);
    glBegin(GL_TRIANGLES);
    glColor3f(1.0f, 0.85f, 0.1f), glVertex2f(0.0f, 0.8f);
    glColor3f(0.95f, 0.3f, 0.1f), glVertex2f(-0.7f, -0.5f);
    glColor3f(0.95f, 0.3f, 0.1f), glVertex2f(0.7f, -0.5f);
    glEnd();
}

} // namespace

class RenderToTexture : public GLApp {
public:
    RenderToTexture()
    {
        program.name = "render-to-texture";
        program.title = "Render to texture";
        program.version = "1.0";
        program.purpose = "Draws into a render target and shows it as a texture.";
    }

    PixelFormatRequest selectPixelFormat() override
    {
        PixelFormatRequest request;
        request.redBits = request.greenBits = request.blueBits = 8;
        return request;
    }

    // 256 x 256, no mipmaps, a 2-D target of 8 bits per channel.
    bool load() override
    {
        target = renderer->addRenderTarget(TARGET_SIZE, TARGET_SIZE, false, false, 0);
        if (target == -1)
            reportProblem("the driver made no render target");
        return target != -1;
    }

    void animate() override { degrees = std::fmod(degrees + 40.0f * frameTime, 360.0f); }

    bool drawFrame() override
    {
        // Into the target: its own viewport, its own clear.
        renderer->changeRenderTarget(target);
        glClearColor(0.1f, 0.45f, 0.45f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->resetState();
        renderer->apply();
        drawTriangle(degrees);

        // Back to the window (its viewport again), the target as a texture.
        renderer->changeRenderTarget(-1);
        glClearColor(0.08f, 0.08f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glLoadIdentity();
        glRotatef(-12.0f, 0.0f, 0.0f, 1.0f);
        renderer->setTexture(0, target);
        renderer->apply();
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0), glVertex2f(-0.6f, -0.6f);
        glTexCoord2f(1, 0), glVertex2f(0.6f, -0.6f);
        glTexCoord2f(1, 1), glVertex2f(0.6f, 0.6f);
        glTexCoord2f(0, 1), glVertex2f(-0.6f, 0.6f);
        glEnd();
        return true;
    }

private:
    RenderTargetID target = -1;
    float degrees = 0.0f;
};

int main(int argc, char **argv)
{
    static RenderToTexture app;
    return runFramework(app, argc, argv);
}
