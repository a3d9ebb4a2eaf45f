// The OpenGL context of a window as the rest of the program sees it: the
// attributes a pixel format is chosen by, the entry-point lookup of the
// extension loader, the swap interval, and a throw-away context for probing
// the driver before a window's pixel format is fixed.
#pragma once

// SDL's window, opaque outside the layer: its native windows are handed
// around by this type without SDL's headers.
struct SDL_Window;

namespace platform {

// What a window's drawable is asked to provide (0 bits: no such buffer).
struct PixelFormat {
    int redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0;
    int depthBits = 0, stencilBits = 0;
    bool doubleBuffer = true;
    bool accelerated = true;
    int sampleBuffers = 0; // 1 with multisampling
    int samples = 0;
};

typedef void *GLContextHandle;

// The address of a GL entry point of the current driver; null when unknown.
void *getGLProcAddress(const char *name);

bool hasCurrentGLContext();
// Multisample buffers of the current context's drawable (0 without one).
int currentSampleBuffers();

// Whether the driver lets the program change the swap interval, probed by
// setting the interval it already has.
bool swapIntervalAdjustable();
// 1 waits for the vertical blank, 0 does not; false when the driver refuses
// (the layer's last error then says so).
bool setSwapInterval(int interval);

// A hidden 10 x 10 window with a plain context, current while the object
// lives: the extension loader's first pass runs in it.
class TemporaryGLContext {
public:
    explicit TemporaryGLContext(const char *title);
    TemporaryGLContext(const TemporaryGLContext &) = delete;
    TemporaryGLContext &operator=(const TemporaryGLContext &) = delete;
    ~TemporaryGLContext();

    bool isCurrent() const { return context != nullptr; }

private:
    SDL_Window *window;
    GLContextHandle context;
};

} // namespace platform
