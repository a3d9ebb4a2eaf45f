// The console interpreter: built-in commands, the settings variables, the
// processor text, and the history composition shared by typed lines and the
// command line's --exec.
#include "console/Console.h"

#include "console/CpuInfo.h"
#include "core/Tokenizer.h"
#include "platform/Settings.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

const char *const consolePrompt = "\r\n> ";
const char *const consoleCommandOk = "Command OK";
const char *const consoleTrimCharacters = " \r\n\t";
const char *const consoleInvalidCommand =
    "Invalid command. Type help for a list of valid commands.";

const char *const consoleHelpText =
    "clear           - clear the output screen\r\n"
    "help            - display this text\r\n"
    "list/ls         - list all variables\r\n"
    "set a b         - set the variable a to the integer value b\r\n"
    "set a \"b\"       - set the variable a to the string value b\r\n"
    "pos             - shows position\r\n"
    "setpos a,b,c    - set position to (a,b,c)\r\n"
    "angles          - shows viewing angles\r\n"
    "setangles a,b,c - set viewing angles to (a,b,c)\r\n"
    "rm/del a        - delete variable a\r\n"
    "exit            - close the console\r\n"
    "quit            - close the application\r\n"
    "cpu             - show cpu info\r\n"
    "vendor          - show graphic card vendor\r\n"
    "renderer        - show renderer\r\n"
    "version         - show driver version\r\n"
    "\r\n"
    "OpenGL only:\r\n"
    "extensions      - list supported OpenGL extensions\r\n"
    "\r\n"
    "Camera flights:\r\n"
    "demorec file    - record the camera to file\r\n"
    "demostop        - stop recording, else stop playing\r\n"
    "demoplay file   - play file in a loop, frame times to demo.log\r\n";

const char *const consoleNoVariables = "No variables are set";

namespace {

// atoi's reading of a value text (leading blanks, a sign, decimal digits,
// whatever follows ignored; no number gives 0), without its undefined
// overflow: the text's value is kept when it fits 32 bits, signed or
// unsigned, and saturates beyond.
uint32_t settingNumber(const char *text)
{
    long long value = strtoll(text, nullptr, 10);
    if (value < INT32_MIN)
        value = INT32_MIN;
    if (value > int64_t(UINT32_MAX))
        value = int64_t(UINT32_MAX);
    return uint32_t(value);
}

enum VariableName { NAME_MISSING, NAME_READ, NAME_MALFORMED };

// The name after "set", "rm" or "del": a word, or any text between double
// quotes; after receives the line's text behind the name. A quoted name
// that is empty or never closed is malformed.
VariableName readVariableName(Tokenizer &tokenizer, std::string &name, std::string &after)
{
    char token[Tokenizer::bufferSize];
    char rest[Tokenizer::bufferSize];
    if (!tokenizer.next(token, isIdentifierChar) || !tokenizer.rest(rest))
        return NAME_MISSING;
    if (token[0] != '"') {
        name = token;
        after = rest + strlen(token);
        return NAME_READ;
    }
    const char *close = strchr(rest + 1, '"');
    if (!close || close == rest + 1)
        return NAME_MALFORMED;
    name.assign(rest + 1, size_t(close - (rest + 1)));
    after = close + 1;
    return NAME_READ;
}

// "set" name value. False when the name is malformed; a missing name or
// value does nothing.
bool setVariable(Tokenizer &tokenizer)
{
    std::string name, after;
    const VariableName read = readVariableName(tokenizer, name, after);
    if (read != NAME_READ)
        return read == NAME_MISSING;
    Tokenizer valueTokens;
    valueTokens.setString(after.c_str());
    char value[Tokenizer::bufferSize];
    if (!valueTokens.next(nullptr, isIdentifierChar) || !valueTokens.rest(value))
        return true;

    SettingsStore key;
    if (!key.create())
        return true;
    if (value[0] == '"') {
        char *text = value + 1;
        if (char *quote = strchr(text, '"'))
            *quote = '\0';
        key.writeString(name.c_str(), text);
    } else {
        key.writeDword(settingNumber(value), name.c_str());
    }
    key.close();
    return true;
}

// "rm", "del" name. False when the name is malformed.
bool deleteVariable(Tokenizer &tokenizer)
{
    std::string name, after;
    const VariableName read = readVariableName(tokenizer, name, after);
    if (read != NAME_READ)
        return read == NAME_MISSING;
    SettingsStore key;
    if (key.open()) {
        key.deleteValue(name.c_str());
        key.close();
    }
    return true;
}

// "list", "ls": every variable, sorted by name, values in one column.
void listVariables(String &result)
{
    SettingsStore key;
    if (!key.open()) {
        result.assign(consoleNoVariables);
        return;
    }
    const unsigned count = key.getValueCount();
    std::vector<platform::SettingValue> entries;
    entries.reserve(count);
    size_t longestName = 0;
    for (unsigned i = 0; i < count; ++i) {
        platform::SettingValue value;
        if (!key.enumValue(i, value))
            continue;
        longestName = value.name.size() > longestName ? value.name.size() : longestName;
        entries.push_back(value);
    }
    key.close();
    if (entries.empty()) {
        result.assign(consoleNoVariables);
        return;
    }

    std::vector<unsigned> order(entries.size());
    for (unsigned i = 0; i < order.size(); ++i)
        order[i] = i;
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 1; i < order.size(); ++i) {
            if (compareIgnoringCase(entries[order[i - 1]].name.c_str(),
                                    entries[order[i]].name.c_str()) > 0) {
                const unsigned t = order[i - 1];
                order[i - 1] = order[i];
                order[i] = t;
                swapped = true;
            }
        }
    }

    const size_t width = longestName + 1;
    for (unsigned index : order) {
        const platform::SettingValue &entry = entries[index];
        result.append(entry.name.c_str(), unsigned(entry.name.size()));
        for (size_t n = entry.name.size(); n < width; ++n)
            result.append(" ");
        if (entry.type == platform::SettingType::String) {
            result.append("\"");
            result.append(entry.text.c_str(), unsigned(entry.text.size()));
            result.append("\"");
        } else {
            result.appendFormat("%d", int(int32_t(entry.dword)));
        }
        result.append("\r\n");
    }
}

// "cpu": vendor, brand and a clock measured now.
void describeCpu(String &result)
{
    const int64_t clock = measureClock();
    const int mhz = int((clock + 500000) / 1000000);
    result.append(cpuInfo.vendor);
    if (cpuInfo.brand[0] != '\0') {
        result.append(", ");
        result.append(cpuInfo.brand);
    }
    result.appendFormat(", %dMHz", mhz);
}

} // namespace

float consoleNumber(const char *token)
{
    // Words are no numbers: atof would read "inf" and "nan" from them.
    if (!isDigit(token[0]) && token[0] != '.')
        return 0.0f;
    const float value = static_cast<float>(atof(token));
    return std::isfinite(value) ? value : 0.0f;
}

void readThreeNumbers(Tokenizer &tokenizer, char *token, float values[3])
{
    // A failing next() leaves token as it was: the last token counts again.
    for (int i = 0; i < 3; ++i) {
        tokenizer.next(token, isIdentifierChar);
        if (token[0] == ',')
            tokenizer.next(token, isIdentifierChar);
        if (token[0] == '-') {
            tokenizer.next(token, isIdentifierChar);
            values[i] = -consoleNumber(token);
        } else {
            values[i] = consoleNumber(token);
        }
    }
}

void executeConsoleLine(const char *line, String &history, String &result, ConsoleHost &host)
{
    Tokenizer tokenizer;
    tokenizer.setString(line);
    char word[Tokenizer::bufferSize];
    if (tokenizer.next(word, isIdentifierChar)) {
        if (equalsIgnoringCase(word, "clear")) {
            history.assign("");
            return;
        }
        if (equalsIgnoringCase(word, "help")) {
            result.append(consoleHelpText);
            return;
        }
        if (equalsIgnoringCase(word, "set")) {
            if (!setVariable(tokenizer))
                result.assign(consoleInvalidCommand);
            return;
        }
        if (equalsIgnoringCase(word, "rm") || equalsIgnoringCase(word, "del")) {
            if (!deleteVariable(tokenizer))
                result.assign(consoleInvalidCommand);
            return;
        }
        if (equalsIgnoringCase(word, "exit")) {
            host.toggleConsole();
            return;
        }
        if (equalsIgnoringCase(word, "quit")) {
            host.closeMainWindow();
            return;
        }
        if (equalsIgnoringCase(word, "cpu")) {
            describeCpu(result);
            return;
        }
        if (equalsIgnoringCase(word, "list") || equalsIgnoringCase(word, "ls")) {
            listVariables(result);
            return;
        }
    }
    if (!host.processCommand(line, result))
        result.assign(consoleInvalidCommand);
}

void appendConsoleEcho(String &history, const char *line, String &result, String &added)
{
    if (result.length == 0)
        result.assign(consoleCommandOk);
    result.trimRight(consoleTrimCharacters);
    added.assign(consolePrompt);
    added.append(line);
    added.append("\r\n");
    added.append(result);
    history.append(added);
}

int countConsoleLines(const char *text)
{
    int lines = 1;
    for (const char *c = text; *c; ++c) {
        if (*c == '\r') {
            ++lines;
            if (c[1] == '\n')
                ++c;
        } else if (*c == '\n') {
            ++lines;
        }
    }
    return lines;
}
