// A window with an OpenGL context for tests of the renderer, before (and
// without) the application's main window. The context is a compatibility
// profile, current on the calling thread while the object lives.
#pragma once

#include <string>

namespace platform {

class GLTestContext {
public:
    GLTestContext() = default;
    ~GLTestContext();
    GLTestContext(const GLTestContext &) = delete;
    GLTestContext &operator=(const GLTestContext &) = delete;

    // A double-buffered RGBA8 window with 24 depth bits, hidden unless
    // visible is set (reading the front buffer needs a mapped window). False
    // with error() set when SDL or the context cannot be started.
    bool create(int width, int height, bool visible = false);
    void destroy();
    void swapBuffers();
    // For the extension loader: the address of an OpenGL entry point.
    static void *procAddress(const char *name);

    void *window() const { return windowHandle; }
    void *context() const { return contextHandle; }
    const std::string &error() const { return message; }

private:
    void *windowHandle = nullptr;
    void *contextHandle = nullptr;
    std::string message;
};

} // namespace platform
