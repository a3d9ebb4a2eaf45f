// A fresh OpenGL context, the extension flags of its driver and a GLRenderer
// for every test, as initAPI would leave them.
#pragma once

#include "image/Image.h"
#include "render/Extensions.h"
#include "render/GLRenderer.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/TestExtensions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

class GLTest : public ::testing::Test {
protected:
    static const int windowWidth = 256;
    static const int windowHeight = 256;

    // Tests that read the front buffer need a mapped window.
    virtual bool visibleWindow() const { return false; }

    void SetUp() override
    {
        ASSERT_TRUE(context.create(windowWidth, windowHeight, visibleWindow())) << context.error();
        loadTestExtensions();
        // The lasting defaults initAPI sets.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glFrontFace(GL_CW);
        renderer.reset(new GLRenderer(context.window(), context.context()));
        ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());
    }

    void TearDown() override
    {
        if (renderer) {
            renderer->trace = nullptr;
            renderer->releaseAll();
            renderer.reset();
        }
        context.destroy();
    }

    // Starts recording the state changes the renderer issues.
    GLCallTrace &startTrace()
    {
        calls.clear();
        renderer->trace = &calls;
        return calls;
    }

    platform::GLTestContext context;
    std::unique_ptr<GLRenderer> renderer;
    GLCallTrace calls;
};

// An image of the given format whose bytes are filled by their index, with
// the whole mipmap chain when mipmaps is set.
inline Image *makeImage(int format, int width, int height, bool mipmaps = false)
{
    Image probe;
    probe.width = width;
    probe.height = height;
    probe.format = format;
    const int levels = mipmaps ? 0x7FFFFFFF : 1;
    const int bytes = probe.getMipMappedSize(0, levels, format);
    unsigned char *pixels = static_cast<unsigned char *>(std::malloc(size_t(bytes)));
    for (int i = 0; i < bytes; i++)
        pixels[i] = (unsigned char)(i * 7 + 3);
    Image *image = new Image();
    image->setPixels(pixels, width, height, format, true, mipmaps);
    return image;
}

inline bool sameCall(const GLCall &call, const char *function, unsigned a = 0, unsigned b = 0,
                     unsigned c = 0)
{
    return std::strcmp(call.function, function) == 0 && call.a == a && call.b == b && call.c == c;
}

// "glEnable(0xDE1)" style text of a trace, for readable failures.
inline std::string describe(const GLCallTrace &trace)
{
    std::string text;
    for (const GLCall &call : trace) {
        char line[96];
        std::snprintf(line, sizeof line, "%s(0x%X, 0x%X, 0x%X)\n", call.function, call.a, call.b,
                      call.c);
        text += line;
    }
    return text;
}
