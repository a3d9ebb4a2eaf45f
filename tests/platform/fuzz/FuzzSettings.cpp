// libFuzzer target for the settings store: the input is a settings file (its
// first MAX_FILE_BYTES bytes), written to a scratch folder and opened as the
// demo opens it. Every value it holds must read back under its name in any
// letter case, no two under one name; a value then set, changed to a string
// with a name and text taken from the input, and deleted must read back as
// written after a fresh open, with every other value left as it was.
#include "core/Ascii.h"
#include "platform/LastError.h"
#include "platform/Settings.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using platform::SettingType;
using platform::SettingValue;

namespace {

const size_t MAX_FILE_BYTES = 16 * 1024;

// Stops the run, saying which property failed and the store's last error.
void require(bool holds, const char *property)
{
    if (holds)
        return;
    fprintf(stderr, "%s (%s)\n", property, platform::takeLastError().c_str());
    abort();
}
std::string scratch;

void removeScratch()
{
    for (const char *name : {"settings", "settings.lock"})
        unlink((scratch + "/" + name).c_str());
    rmdir(scratch.c_str());
}

std::vector<SettingValue> snapshot()
{
    SettingsStore key;
    require(key.open(), "a file the store wrote opens");
    std::vector<SettingValue> values(key.getValueCount());
    for (unsigned i = 0; i < values.size(); i++)
        key.enumValue(i, values[i]);
    return values;
}

bool same(const SettingValue &a, const SettingValue &b)
{
    return a.name == b.name && a.type == b.type &&
           (a.type == SettingType::Dword ? a.dword == b.dword : a.text == b.text);
}

// The values of before other than name's, in order, must be after's others.
void expectOthersKept(const std::vector<SettingValue> &before,
                      const std::vector<SettingValue> &after, const std::string &name)
{
    std::vector<const SettingValue *> kept, found;
    for (const SettingValue &value : before)
        if (!equalsIgnoringCase(value.name, name))
            kept.push_back(&value);
    for (const SettingValue &value : after)
        if (!equalsIgnoringCase(value.name, name))
            found.push_back(&value);
    require(kept.size() == found.size(), "a write keeps the other values");
    for (size_t i = 0; i < kept.size(); i++)
        require(same(*kept[i], *found[i]), "a write keeps the other values as they were");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *base = getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/veltra-settings-XXXXXX";
    if (!mkdtemp(&folder[0])) {
        perror(folder.c_str());
        abort();
    }
    scratch = folder;
    atexit(removeScratch);
    platform::setSettingsPath(scratch + "/settings");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string contents(reinterpret_cast<const char *>(data),
                               size < MAX_FILE_BYTES ? size : MAX_FILE_BYTES);
    FILE *file = fopen((scratch + "/settings").c_str(), "wb");
    require(file && fwrite(contents.data(), 1, contents.size(), file) == contents.size(),
            "the scratch settings file is written");
    fclose(file);

    SettingsStore key;
    require(key.open(), "any regular file of this size opens, damaged lines and all");
    std::set<std::string> names;
    for (unsigned i = 0; i < key.getValueCount(); i++) {
        SettingValue value;
        require(key.enumValue(i, value) && names.insert(foldedAscii(value.name)).second,
                "one value per name");
        // A raw NUL in a name (no writer puts one there) cannot be asked for.
        if (value.name.find('\0') != std::string::npos)
            continue;
        std::string upper = value.name;
        for (char &c : upper)
            c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        uint32_t dword = 0;
        std::string text;
        const bool read = value.type == SettingType::Dword ? key.readDword(dword, upper.c_str())
                                                           : key.readString(text, upper.c_str());
        require(read &&
                    (value.type == SettingType::Dword ? dword == value.dword : text == value.text),
                "a value reads back under its name in another case");
    }

    // A name and a text from the input (a NUL ends a name, as in the C
    // interface), the first value's name when it has one.
    const std::vector<SettingValue> before = snapshot();
    std::string name = before.empty() ? contents.substr(0, contents.size() / 2) : before[0].name;
    name = name.substr(0, name.find('\0'));
    const std::string textValue = contents.substr(contents.size() / 2).c_str();
    require(key.writeDword(0x12345678u, name.c_str()), "a dword is written");
    std::vector<SettingValue> after = snapshot();
    expectOthersKept(before, after, name);
    require(key.writeString(name.c_str(), textValue.c_str()), "a string is written");
    SettingsStore reread;
    std::string readBack;
    require(reread.open() && reread.readString(readBack, name.c_str()) && readBack == textValue,
            "the string reads back after a fresh open");
    require(key.deleteValue(name.c_str()), "the value is deleted");
    after = snapshot();
    expectOthersKept(before, after, name);
    require(after.size() + 1 == before.size() + (names.count(foldedAscii(name)) ? 0 : 1),
            "a delete removes the one value");
    platform::takeLastError();
    return 0;
}
