// GLApp: pixel format, context, extensions, OpenGL defaults, the renderer;
// the text, screenshot and error hooks on the shared overlay code.
#include "render/GLApp.h"

#include "platform/FrameWindow.h"
#include "platform/LastError.h"
#include "render/Extensions.h"
#include "render/GLRenderer.h"
#include "render/Overlay.h"

#include <cstdio>

// Turns the requested bit depths into a window surface with an OpenGL context, sets the starting
// GL state and creates the renderer on top. initAPI flattens the request into a zero-terminated
// name/value list, decodes that list into a platform format, and falls back to the plain
// descriptor if the first route gives no surface. closeAPI undoes this in reverse order. The
// viewport and swap calls do nothing until a context or window has been stored, while the text,
// screenshot and error calls hand over to shared helpers.
PixelFormatDescriptor pixelFormatDescriptor = {24, 0, 0, true};

namespace {

// Set by the first initAPI to get past its window check. Later calls keep the descriptor from
// then, though they rebuild the attribute list from a new request.
bool descriptorFilled = false;

// With generation on, a vertex gets texture coordinates (x, y, z, w): s and t
// keep OpenGL's planes, r and q get these.
const float rPlane[4] = {0, 0, 1, 0};
const float qPlane[4] = {0, 0, 0, 1};

} // namespace

// Returns the number of ints written, terminator included: nine pairs plus the zero make 19, and
// the two multisample pairs raise that to 23. The caller's array must hold that many, as nothing
// here checks its size.
int buildPixelFormatAttributes(const PixelFormatRequest &request, int fsaaLevel, bool multisample,
                               int *attributes)
{
    int n = 0;
    auto pair = [&](int name, int value) {
        attributes[n++] = name;
        attributes[n++] = value;
    };
    pair(PIXEL_DRAW_TO_WINDOW, 1);
    pair(PIXEL_ACCELERATION, PIXEL_FULL_ACCELERATION);
    pair(PIXEL_DOUBLE_BUFFER, 1);
    pair(PIXEL_RED_BITS, request.redBits);
    pair(PIXEL_GREEN_BITS, request.greenBits);
    pair(PIXEL_BLUE_BITS, request.blueBits);
    pair(PIXEL_ALPHA_BITS, request.alphaBits);
    pair(PIXEL_DEPTH_BITS, request.depthBits);
    pair(PIXEL_STENCIL_BITS, request.stencilBits);
    if (multisample && fsaaLevel > 0) {
        pair(PIXEL_SAMPLE_BUFFERS, 1);
        pair(PIXEL_SAMPLES, fsaaLevel);
    }
    attributes[n++] = 0;
    return n;
}

// Only a zero in a name position ends the walk. A zero value, such as alpha bits of 0, is read as
// data because the index moves two at a time. Names without a case, such as PIXEL_DRAW_TO_WINDOW,
// are skipped.
platform::PixelFormat pixelFormatFromAttributes(const int *attributes)
{
    platform::PixelFormat format;
    for (int i = 0; attributes[i] != 0; i += 2) {
        const int value = attributes[i + 1];
        switch (attributes[i]) {
        case PIXEL_ACCELERATION: format.accelerated = value == PIXEL_FULL_ACCELERATION; break;
        case PIXEL_DOUBLE_BUFFER: format.doubleBuffer = value != 0; break;
        case PIXEL_RED_BITS: format.redBits = value; break;
        case PIXEL_GREEN_BITS: format.greenBits = value; break;
        case PIXEL_BLUE_BITS: format.blueBits = value; break;
        case PIXEL_ALPHA_BITS: format.alphaBits = value; break;
        case PIXEL_DEPTH_BITS: format.depthBits = value; break;
        case PIXEL_STENCIL_BITS: format.stencilBits = value; break;
        case PIXEL_SAMPLE_BUFFERS: format.sampleBuffers = value; break;
        case PIXEL_SAMPLES: format.samples = value; break;
        default: break;
        }
    }
    return format;
}

platform::PixelFormat pixelFormatFromDescriptor(const PixelFormatDescriptor &descriptor)
{
    platform::PixelFormat format;
    format.redBits = format.greenBits = format.blueBits = 8;
    // The descriptor has no alpha field, so alpha is derived from the total: 32 colour bits give 8
    // for alpha, 24 give none.
    format.alphaBits = descriptor.colorBits == 32 ? 8 : 0;
    format.depthBits = descriptor.depthBits;
    format.stencilBits = descriptor.stencilBits;
    format.doubleBuffer = descriptor.doubleBuffer;
    // The classic choice takes what the driver has, accelerated or not.
    format.accelerated = false;
    return format;
}

GLApp::GLApp() : contextWindow(nullptr), glContext(nullptr), pixelFormat(PIXEL_FORMAT_NONE) {}

bool GLApp::initAPI(platform::FrameWindow *window, int fsaaLevel, bool, int)
{
    if (!window)
        return false;
    const PixelFormatRequest request = selectPixelFormat();
    if (!descriptorFilled) {
        pixelFormatDescriptor.colorBits = request.alphaBits != 0 ? 32 : 24;
        pixelFormatDescriptor.depthBits = request.depthBits;
        pixelFormatDescriptor.stencilBits = request.stencilBits;
        pixelFormatDescriptor.doubleBuffer = true;
        descriptorFilled = true;
    }

    // Which pixel-format choices the driver offers can only be asked with a
    // context current, and the window's format must be fixed before its own
    // context exists: a throw-away context answers first.
    {
        platform::TemporaryGLContext probe("PFormat");
        if (probe.isCurrent())
            loadExtensions();
    }

    contextWindow = window;
    int attributes[MAX_PIXEL_FORMAT_ATTRIBUTES];
    // This must follow the probe, since WGL_ARB_multisample decides whether the sample pairs are
    // added.
    buildPixelFormatAttributes(request, fsaaLevel, WGL_ARB_multisample, attributes);

    pixelFormat = PIXEL_FORMAT_NONE;
    // Without the extension the first createGLSurface is never tried; if it is tried and fails,
    // the descriptor route still gets its turn.
    if (WGL_ARB_pixel_format && window->createGLSurface(pixelFormatFromAttributes(attributes)))
        pixelFormat = PIXEL_FORMAT_FROM_ATTRIBUTES;
    else if (window->createGLSurface(pixelFormatFromDescriptor(pixelFormatDescriptor)))
        pixelFormat = PIXEL_FORMAT_FROM_DESCRIPTOR;
    if (pixelFormat == PIXEL_FORMAT_NONE) {
        // No drawable at all: nothing could be drawn, so the window closes.
        fprintf(stderr, "%s: %s\n", platform::programName(), platform::takeLastError().c_str());
        contextWindow = nullptr;
        return false;
    }
    glContext = window->glContext();

    loadExtensions();

    // Rows of uploaded pixels are read without padding. With OpenGL's default alignment of 4, a
    // 3-pixel RGB row of 9 bytes would be read as 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // OpenGL's default is counter-clockwise, so this swaps which faces culling treats as front.
    glFrontFace(GL_CW);
    glTexGenfv(GL_R, GL_OBJECT_PLANE, rPlane);
    glTexGenfv(GL_Q, GL_OBJECT_PLANE, qPlane);
    // OpenGL multiplies an eye plane by the inverse of the modelview matrix current at this call,
    // so these stay as written only while that matrix is identity.
    glTexGenfv(GL_R, GL_EYE_PLANE, rPlane);
    glTexGenfv(GL_Q, GL_EYE_PLANE, qPlane);

    if (WGL_ARB_multisample && fsaaLevel > 0)
        glEnable(GL_MULTISAMPLE_ARB);

    renderer = new GLRenderer(window->nativeWindow(), glContext);
    return true;
}

// The renderer goes first, while the surface still exists for releaseAll to work with. A repeated
// call skips the renderer because its pointer is already null.
bool GLApp::closeAPI(platform::FrameWindow *window)
{
    if (renderer) {
        renderer->releaseAll();
        delete renderer;
        renderer = nullptr;
    }
    if (window)
        window->destroyGLSurface();
    contextWindow = nullptr;
    glContext = nullptr;
    return true;
}

void GLApp::swapBuffers()
{
    if (contextWindow)
        contextWindow->swapBuffers();
}

void GLApp::setViewport(int width, int height)
{
    if (glContext)
        glViewport(0, 0, width, height);
}

void GLApp::drawText(const char *text, float x, float y, float charWidth, float charHeight)
{
    drawOverlayText(text, x, y, charWidth, charHeight);
}

// Only raises a flag; no pixels are read during this call.
void GLApp::snapshot()
{
    screenshotRequested = true;
}

// A null name selects the numbered series under the program's prefix, and only that path is given
// screenshotWritten.
bool GLApp::writeScreenshot(const char *fileName)
{
    return fileName ? saveScreenshot(fileName, false)
                    : saveNumberedScreenshot(program.screenshotPrefix, &screenshotWritten);
}

String GLApp::getErrors()
{
    return collectGLErrors();
}
