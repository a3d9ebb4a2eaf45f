// Keyboard and mouse events fed to SDL itself, as a keyboard and a mouse
// send them to the main window, for tests of what the window layer makes of
// them.
#pragma once

#include "app/MainFrame.h"

#include <SDL.h>

inline Uint32 windowId(MainFrame *window)
{
    return SDL_GetWindowID(window->nativeWindow());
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

// A key pressed and released.
inline void pushKeyPress(MainFrame *window, SDL_Keycode key)
{
    pushKey(window, true, key);
    pushKey(window, false, key);
}

// Lower-case letters, digits and spaces typed as a keyboard types them: for
// each character its key goes down, the character arrives as text, the key
// goes up.
inline void pushTyping(MainFrame *window, const char *text)
{
    for (const char *c = text; *c; ++c) {
        pushKey(window, true, SDL_Keycode(*c));
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_TEXTINPUT;
        event.text.windowID = windowId(window);
        event.text.text[0] = *c;
        SDL_PushEvent(&event);
        pushKey(window, false, SDL_Keycode(*c));
    }
}

// The pointer moved to a window point (y from the top of the window, menu
// bar included), and a button pressed there.
inline void pushMouseMove(MainFrame *window, int x, int y)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId(window);
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

inline void pushClick(MainFrame *window, int x, int y)
{
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        event.button.windowID = windowId(window);
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }
}
