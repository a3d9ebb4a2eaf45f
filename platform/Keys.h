// The system's key codes are the Windows virtual-key codes (they are stored
// in the settings and named in the controls dialog); SDL's key codes are
// mapped to them here.
#pragma once

namespace platform {

enum : unsigned {
    KEY_BACK = 8,
    KEY_TAB = 9,
    KEY_RETURN = 13,
    KEY_SHIFT = 16,
    KEY_CONTROL = 17,
    KEY_MENU = 18, // Alt
    KEY_PAUSE = 19,
    KEY_CAPITAL = 20,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_PRIOR = 33,
    KEY_NEXT = 34,
    KEY_END = 35,
    KEY_HOME = 36,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_SNAPSHOT = 44,
    KEY_INSERT = 45,
    KEY_DELETE = 46,
    KEY_0 = 48, // '0'..'9' are 48..57
    KEY_A = 65, // 'A'..'Z' are 65..90
    KEY_LWIN = 91,
    KEY_RWIN = 92,
    KEY_APPS = 93,
    KEY_NUMPAD0 = 96, // keypad digits 96..105
    KEY_MULTIPLY = 106,
    KEY_ADD = 107,
    KEY_SEPARATOR = 108,
    KEY_SUBTRACT = 109,
    KEY_DECIMAL = 110,
    KEY_DIVIDE = 111,
    KEY_F1 = 112, // F1..F12 are 112..123
    KEY_NUMLOCK = 144,
    KEY_SCROLL = 145,
};

// The virtual-key code of an SDL key code (SDL_Keycode); 0 for keys the
// system has no code for.
unsigned virtualKeyFromSdlKey(int sdlKeycode);

} // namespace platform
