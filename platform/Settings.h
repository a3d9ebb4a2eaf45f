// The settings store: named 32-bit integers and strings kept in a text file
// ($XDG_CONFIG_HOME/NAME/settings by default). SettingsStore is the holder
// of the open store that the application, the main window and the console
// use for every settings access.
//
// Implemented: open, create, DWORD read and write, string write, delete,
// enumeration with types, close; atomic replacement of the file under an
// advisory lock, so concurrent writers and a crash mid-write lose nothing.
// Not implemented: more than the one store (settingsKeyPath), nested
// stores, binary values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class SettingType { Dword, String };

// One stored value as enumValue gives it: its name, type and contents.
struct SettingValue {
    std::string name;
    SettingType type = SettingType::Dword;
    uint32_t dword = 0;
    std::string text;
};

// The file used by every SettingsStore. Chosen by, in this order: the last
// setSettingsPath call (the --settings option), $VELTRA_SETTINGS,
// $XDG_CONFIG_HOME/NAME/settings, $HOME/.config/NAME/settings, where NAME
// is the program's folder name (platform/DataPaths.h).
void setSettingsPath(const std::string &path);
std::string settingsPath();

} // namespace platform

// The name of the program's one store, the only one open and create accept
// (kept for programs that name it; the default argument is all most need).
extern const char *const settingsKeyPath; // "SOFTWARE\\Veltra"

// The open settings store: a snapshot of the file taken at open, read from
// memory, and written back whole, atomically, on every change.
class SettingsStore {
public:
    SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;
    ~SettingsStore();

    // Opens an existing key: the settings file exists and can be read. On
    // success the key held before is closed and this one kept.
    bool open(const char *path = settingsKeyPath);
    // Opens the key, creating it (its folder) when absent.
    bool create(const char *path = settingsKeyPath);

    // A missing value, or one of another type, leaves destination unchanged.
    bool readDword(int32_t &destination, const char *name) const;
    bool readDword(uint32_t &destination, const char *name) const;
    bool readString(std::string &destination, const char *name) const;

    bool writeDword(uint32_t value, const char *name);
    bool writeString(const char *name, const char *text);
    bool deleteValue(const char *name);

    // Values in stored order, as the console's listing enumerates them.
    unsigned getValueCount() const;
    bool enumValue(unsigned index, platform::SettingValue &value) const;

    bool close();
    bool isOpen() const { return opened; }

private:
    // Reads the file into values; a missing file is an empty key when
    // missingIsEmpty (create), no key otherwise (open).
    bool takeSnapshot(const std::string &file, bool missingIsEmpty);

    bool opened;
    std::vector<platform::SettingValue> values; // what the file held at open or last write
};

// The store's earlier name, for code written against it; use SettingsStore.
using RegistryKey [[deprecated("use SettingsStore")]] = SettingsStore;
