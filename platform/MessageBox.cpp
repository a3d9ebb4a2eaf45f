// Message boxes through SDL, echoed to standard error.
// Implemented: error, warning and information boxes, owned by a window when
// it has a native one; batch mode. Not implemented: button choices.
#include "platform/MessageBox.h"

#include "platform/Application.h"
#include "platform/FrameWindow.h"
#include "platform/LastError.h"

#include <SDL.h>

#include <cstdio>

namespace platform {

namespace {
bool batch = false;
}

void setBatchMode(bool on)
{
    batch = on;
}

void showMessageBox(const char *title, const char *text, MessageBoxIcon icon, FrameWindow *owner)
{
    // As every line on standard error: the program's name first.
    fprintf(stderr, "%s: %s: %s\n", programName(), title, text);
    fflush(stderr);
    if (batch || !startVideo())
        return;
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if (icon == MESSAGEBOX_ERROR)
        flags = SDL_MESSAGEBOX_ERROR;
    else if (icon == MESSAGEBOX_WARNING)
        flags = SDL_MESSAGEBOX_WARNING;
    SDL_Window *parent = owner ? owner->nativeWindow() : nullptr;
    SDL_ShowSimpleMessageBox(flags, title, text, parent);
}

} // namespace platform
