// Keyboard events fed to SDL itself, as a keyboard sends them to the main
// window, for tests of what the window layer makes of them.
#pragma once

#include "app/MainFrame.h"

#include <SDL.h>

inline Uint32 windowId(MainFrame *window)
{
    return SDL_GetWindowID(static_cast<SDL_Window *>(window->nativeWindow()));
}

inline void pushKey(MainFrame *window, bool down, SDL_Keycode key, Uint16 modifiers = KMOD_NONE,
                    bool repeat = false)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = windowId(window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}
