// KeyNameTable: the keys the controls dialog offers, each a virtual-key code
// and the name shown for it. The order is the order of every list in the
// dialog, so a list position is a row index.
#pragma once

// One row of KeyNameTable: a key's virtual-key code and the name shown for it.
struct KeyName {
    int code; // virtual-key code
    const char *name;
};

enum { KEY_NAME_COUNT = 82 };

extern const KeyName KeyNameTable[KEY_NAME_COUNT];

// The row holding this code, -1 when the table has none.
int findKeyName(int code);
