// The 82 rows of KeyNameTable. The keypad operators stand as "+", "-", "*",
// "/", which is not the order of their codes: the rows are what the user
// sees, in the order they are shown.
#include "app/KeyNames.h"

// The groups of rows below are laid out by hand.
// clang-format off
const KeyName KeyNameTable[KEY_NAME_COUNT] = {
    {9, "Tab"},
    {16, "Shift"},
    {17, "Ctrl"},
    {13, "Enter"},
    {8, "Backspace"},
    {32, "Space"},
    {36, "Home"},
    {35, "End"},
    {45, "Insert"},
    {46, "Delete"},
    {37, "Left"},
    {39, "Right"},
    {38, "Up"},
    {40, "Down"},

    {48, "0"}, {49, "1"}, {50, "2"}, {51, "3"}, {52, "4"},
    {53, "5"}, {54, "6"}, {55, "7"}, {56, "8"}, {57, "9"},

    {65, "A"}, {66, "B"}, {67, "C"}, {68, "D"}, {69, "E"}, {70, "F"}, {71, "G"},
    {72, "H"}, {73, "I"}, {74, "J"}, {75, "K"}, {76, "L"}, {77, "M"}, {78, "N"},
    {79, "O"}, {80, "P"}, {81, "Q"}, {82, "R"}, {83, "S"}, {84, "T"}, {85, "U"},
    {86, "V"}, {87, "W"}, {88, "X"}, {89, "Y"}, {90, "Z"},

    {96, "Numpad 0"}, {97, "Numpad 1"}, {98, "Numpad 2"}, {99, "Numpad 3"},
    {100, "Numpad 4"}, {101, "Numpad 5"}, {102, "Numpad 6"}, {103, "Numpad 7"},
    {104, "Numpad 8"}, {105, "Numpad 9"},

    {107, "+"},
    {109, "-"},
    {106, "*"},
    {111, "/"},
    {108, "Separator"},
    {110, "Decimal"},

    {112, "F1"}, {113, "F2"}, {114, "F3"}, {115, "F4"}, {116, "F5"}, {117, "F6"},
    {118, "F7"}, {119, "F8"}, {120, "F9"}, {121, "F10"}, {122, "F11"}, {123, "F12"},

    {19, "Pause"},
    {20, "Caps Lock"},
    {144, "Num Lock"},
    {145, "Scroll Lock"},
};
// clang-format on

int findKeyName(int code)
{
    for (int row = 0; row < KEY_NAME_COUNT; ++row)
        if (KeyNameTable[row].code == code)
            return row;
    return -1;
}
