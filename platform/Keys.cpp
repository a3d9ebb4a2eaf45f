// SDL key codes to the system's (Windows) virtual-key codes.
// Implemented: letters, digits, F1-F12, arrows, editing and navigation keys,
// both Shift, Ctrl and Alt keys, the keypad, the OEM punctuation keys of a
// US layout. Not implemented: F13 and beyond, media and browser keys.
#include "platform/Keys.h"

#include <SDL.h>

namespace platform {

// Turns an SDL key code into a Windows virtual-key code. Runs that are consecutive in both
// numberings are shifted by their offset, the rest go through a switch, and a key found in neither
// gives 0. Left and right modifiers such as Shift share one code, so the result cannot be turned
// back into a unique SDL key.
unsigned virtualKeyFromSdlKey(int key)
{
    // SDL numbers letters by their lower-case ASCII codes, the virtual keys by upper case: SDLK_c,
    // 99, gives 65 + 2 = 67.
    if (key >= SDLK_a && key <= SDLK_z)
        return KEY_A + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return KEY_0 + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return KEY_F1 + (key - SDLK_F1);
    // SDL numbers keypad 0 after keypad 9, so it cannot join this range and has its own case
    // below. Keypad 5 gives 96 + 1 + 4 = 101.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return KEY_NUMPAD0 + 1 + (key - SDLK_KP_1);
    switch (key) {
    case SDLK_BACKSPACE: return KEY_BACK;
    case SDLK_TAB: return KEY_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KEY_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return KEY_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return KEY_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return KEY_MENU;
    case SDLK_PAUSE: return KEY_PAUSE;
    case SDLK_CAPSLOCK: return KEY_CAPITAL;
    case SDLK_ESCAPE: return KEY_ESCAPE;
    case SDLK_SPACE: return KEY_SPACE;
    case SDLK_PAGEUP: return KEY_PRIOR;
    case SDLK_PAGEDOWN: return KEY_NEXT;
    case SDLK_END: return KEY_END;
    case SDLK_HOME: return KEY_HOME;
    case SDLK_LEFT: return KEY_LEFT;
    case SDLK_UP: return KEY_UP;
    case SDLK_RIGHT: return KEY_RIGHT;
    case SDLK_DOWN: return KEY_DOWN;
    case SDLK_PRINTSCREEN: return KEY_SNAPSHOT;
    case SDLK_INSERT: return KEY_INSERT;
    case SDLK_DELETE: return KEY_DELETE;
    case SDLK_LGUI: return KEY_LWIN;
    case SDLK_RGUI: return KEY_RWIN;
    case SDLK_APPLICATION: return KEY_APPS;
    case SDLK_KP_0: return KEY_NUMPAD0;
    case SDLK_KP_MULTIPLY: return KEY_MULTIPLY;
    case SDLK_KP_PLUS: return KEY_ADD;
    case SDLK_KP_COMMA: return KEY_SEPARATOR;
    case SDLK_KP_MINUS: return KEY_SUBTRACT;
    case SDLK_KP_PERIOD: return KEY_DECIMAL;
    case SDLK_KP_DIVIDE: return KEY_DIVIDE;
    case SDLK_NUMLOCKCLEAR: return KEY_NUMLOCK;
    case SDLK_SCROLLLOCK: return KEY_SCROLL;
    // The punctuation codes from here on have no enumerator in Keys.h and are written as numbers.
    case SDLK_SEMICOLON: return 186;
    case SDLK_EQUALS: return 187;
    case SDLK_COMMA: return 188;
    case SDLK_MINUS: return 189;
    case SDLK_PERIOD: return 190;
    case SDLK_SLASH: return 191;
    case SDLK_BACKQUOTE: return 192;
    case SDLK_LEFTBRACKET: return 219;
    case SDLK_BACKSLASH: return 220;
    case SDLK_RIGHTBRACKET: return 221;
    case SDLK_QUOTE: return 222;
    default: return 0;
    }
}

} // namespace platform
