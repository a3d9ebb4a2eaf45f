// GLApp: the OpenGL layer of the application classes. It owns the graphics
// context of the main window: the pixel format (with multisampling when asked
// and a plain fallback), the context, the extensions, the lasting OpenGL
// defaults and the renderer; it presents frames and follows the client size.
#pragma once

#include "app/FrameworkApp.h"
#include "platform/GLContext.h"

// The classic pixel-format description, filled from the first initAPI's
// request and reused unchanged: the fallback when the attribute choice fails.
struct PixelFormatDescriptor {
    int colorBits; // 32 when alpha bits were asked for, else 24
    int depthBits;
    int stencilBits;
    bool doubleBuffer;
};

// The attribute pixel-format choice: attribute names and values, as pairs
// in a list ended by 0 (the window system's own numbers).
enum PixelFormatAttribute {
    PIXEL_DRAW_TO_WINDOW = 0x2001,
    PIXEL_ACCELERATION = 0x2003,
    PIXEL_DOUBLE_BUFFER = 0x2011,
    PIXEL_RED_BITS = 0x2015,
    PIXEL_GREEN_BITS = 0x2017,
    PIXEL_BLUE_BITS = 0x2019,
    PIXEL_ALPHA_BITS = 0x201B,
    PIXEL_DEPTH_BITS = 0x2022,
    PIXEL_STENCIL_BITS = 0x2023,
    PIXEL_FULL_ACCELERATION = 0x2027,
    PIXEL_SAMPLE_BUFFERS = 0x2041,
    PIXEL_SAMPLES = 0x2042,
};

enum { MAX_PIXEL_FORMAT_ATTRIBUTES = 32 };

// Fills attributes (MAX_PIXEL_FORMAT_ATTRIBUTES entries) with the request's
// list; the sample attributes only when multisample is offered and
// fsaaLevel > 0. Returns the number of entries, the terminating 0 included.
int buildPixelFormatAttributes(const PixelFormatRequest &request, int fsaaLevel, bool multisample,
                               int *attributes);
// What the window system is asked for by such a list, and by the descriptor.
platform::PixelFormat pixelFormatFromAttributes(const int *attributes);
platform::PixelFormat pixelFormatFromDescriptor(const PixelFormatDescriptor &descriptor);

// The process-wide descriptor; valid once initAPI has run.
extern PixelFormatDescriptor pixelFormatDescriptor;

// How the window's pixel format was chosen (GLApp::pixelFormat).
enum {
    PIXEL_FORMAT_NONE = 0,
    PIXEL_FORMAT_FROM_ATTRIBUTES = 1,
    PIXEL_FORMAT_FROM_DESCRIPTOR = 2,
};

class GLApp : public FrameworkApp {
public:
    GLApp();

    void setViewport(int width, int height) override;
    bool initAPI(platform::FrameWindow *window, int fsaaLevel, bool fullscreen,
                 int refreshRate) override;
    void swapBuffers() override;
    bool closeAPI(platform::FrameWindow *window) override;
    // Text, screenshots and error names on the shared overlay code (Overlay.h).
    void drawText(const char *text, float x, float y, float charWidth, float charHeight) override;
    // Asks for the frame being drawn: the overlays write it once it is complete.
    void snapshot() override;
    bool writeScreenshot(const char *fileName) override;
    String getErrors() override;
    // The graphics queries of the console, then FrameworkApp's commands
    // (GLCommands.cpp).
    bool processCommand(const char *line, String &output) override;

    platform::FrameWindow *contextWindow; // the main window, between initAPI and closeAPI
    platform::GLContextHandle glContext;  // its OpenGL context
    int pixelFormat;                      // PIXEL_FORMAT_*
};
