// Test support: an SDL window with a compatibility-profile OpenGL context.
// Implemented: hidden or shown window, RGBA8 + depth 24 double buffer, swap,
// entry-point lookup. Not implemented: multisampling, more than one context
// at a time.
#include "tests/support/GLTestContext.h"

#include <SDL.h>

namespace platform {

GLTestContext::~GLTestContext()
{
    destroy();
}

bool GLTestContext::create(int width, int height, bool visible)
{
    destroy();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        message = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    // No version or profile request: the driver's compatibility context.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    const Uint32 flags = SDL_WINDOW_OPENGL | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    SDL_Window *window = SDL_CreateWindow("GL test", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (!window) {
        message = std::string("SDL window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        message = std::string("OpenGL context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    windowHandle = window;
    contextHandle = context;
    if (visible) {
        // Let the window be mapped before anything reads its front buffer.
        SDL_PumpEvents();
    }
    return true;
}

void GLTestContext::destroy()
{
    if (contextHandle) {
        SDL_GL_MakeCurrent(static_cast<SDL_Window *>(windowHandle), nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(contextHandle));
        contextHandle = nullptr;
    }
    if (windowHandle) {
        SDL_DestroyWindow(static_cast<SDL_Window *>(windowHandle));
        windowHandle = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void GLTestContext::swapBuffers()
{
    if (windowHandle)
        SDL_GL_SwapWindow(static_cast<SDL_Window *>(windowHandle));
}

void *GLTestContext::procAddress(const char *name)
{
    return SDL_GL_GetProcAddress(name);
}

} // namespace platform
