// Settings a program reads with a default, for the console's "ls", which
// lists each of them with its current value, stored or not.
#pragma once

#include <cstddef>
#include <cstdint>

// One setting a program reads with a default: its name and that default.
// A part of the program registers its table of them once, at its first
// start; the rows stay for the life of the process (static storage) and
// are never copied.
struct SettingDefault {
    const char *name;
    int32_t dword;              // a number setting's default
    const char *text = nullptr; // a string setting's default; null for a number
};

// Adds rows to those "ls" lists; a table already registered is not added twice.
void registerSettingDefaults(const SettingDefault *rows, size_t count);

// Takes a table registered before out of the list again.
void unregisterSettingDefaults(const SettingDefault *rows);

// The registered rows, in the order they were registered: settingDefault(i)
// for i below settingDefaultCount().
size_t settingDefaultCount();
const SettingDefault &settingDefault(size_t index);
