// OpenGL context services through SDL.
// Implemented: entry-point lookup, current-context and multisample queries,
// the swap interval, a hidden probe context. Not implemented: sharing
// objects between contexts, contexts on other threads.
#include "platform/GLContext.h"

#include "platform/Application.h"
#include "platform/LastError.h"

#include <SDL.h>

#include <string>

namespace platform {

// Wraps SDL's GL calls, which act on whichever context is current. The queries and swap-interval
// functions check for a current context first and give 0 or false without one. A
// TemporaryGLContext supplies such a context for its lifetime.
void *getGLProcAddress(const char *name)
{
    return SDL_GL_GetProcAddress(name);
}

bool hasCurrentGLContext()
{
    // The video test comes first, so SDL is asked for a context only once its video subsystem
    // runs.
    return SDL_WasInit(SDL_INIT_VIDEO) && SDL_GL_GetCurrentContext() != nullptr;
}

int currentSampleBuffers()
{
    int buffers = 0;
    if (!hasCurrentGLContext() || SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers) != 0)
        return 0;
    return buffers;
}

bool swapIntervalAdjustable()
{
    if (!hasCurrentGLContext())
        return false;
    int interval = SDL_GL_GetSwapInterval();
    if (interval < 0)
        interval = 0;
    return SDL_GL_SetSwapInterval(interval) == 0;
}

bool setSwapInterval(int interval)
{
    if (!hasCurrentGLContext())
        return false;
    if (SDL_GL_SetSwapInterval(interval) != 0) {
        setLastError(std::string("Could not change the swap interval: ") + SDL_GetError());
        return false;
    }
    return true;
}

TemporaryGLContext::TemporaryGLContext(const char *title) : window(nullptr), context(nullptr)
{
    if (!startVideo())
        return;
    // Attributes requested earlier would otherwise shape the probe's pixel format.
    SDL_GL_ResetAttributes();
    SDL_Window *probe =
        SDL_CreateWindow(title, 0, 0, 10, 10, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe)
        return;
    SDL_GLContext probeContext = SDL_GL_CreateContext(probe);
    if (!probeContext) {
        SDL_DestroyWindow(probe);
        return;
    }
    // Creating the context also made it current. The members are set only once both steps
    // succeeded, so either both are null or neither is.
    window = probe;
    context = probeContext;
}

TemporaryGLContext::~TemporaryGLContext()
{
    if (context) {
        // The context is released and deleted before its window, the reverse of creation.
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
    }
    if (window)
        SDL_DestroyWindow(window);
}

} // namespace platform
