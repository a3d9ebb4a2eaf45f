// The console interpreter: built-in commands, the settings variables, the
// processor text, and the history composition shared by typed lines and the
// command line's --exec.
#include "console/Console.h"
#include "console/SettingDefaults.h"

#include "console/CpuInfo.h"
#include "core/Tokenizer.h"
#include "platform/LastError.h"
#include "platform/Settings.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

const char *const consolePrompt = "\r\n> ";
const char *const consoleCommandOk = "Command OK";
// Used by appendConsoleEcho to cut line ends off an answer, so the texts here may end in "\r\n"
// without leaving a blank line before the next prompt.
const char *const consoleTrimCharacters = " \r\n\t";
const char *const consoleInvalidCommand =
    "Invalid command. Type help for a list of valid commands.";

// This text is data as well as help: consoleCommandNames reads the first column for completion. A
// new command needs its own line here to be completed, with the name at the line's start and
// alternatives joined by '/'.
const char *const consoleHelpText =
    "clear           - clear the output screen\r\n"
    "help            - display this text\r\n"
    "list/ls         - list all variables\r\n"
    "set a b         - set the variable a to the integer value b\r\n"
    "set a \"b\"       - set the variable a to the string value b\r\n"
    "get a           - show the variable a\r\n"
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
    "demoplay file   - play file in a loop, frame times to demo.log\r\n"
    "\r\n"
    "Levels:\r\n"
    "map file        - show the level of the T3D map file\r\n";

const char *const consoleNoVariables = "No variables are set";

namespace {

// A value as the listing shows it: text between double quotes, a number in
// signed decimal.
void appendVariableValue(String &result, const platform::SettingValue &value)
{
    // The length is passed along with the text, and quotes inside the value are shown as they are,
    // without escaping.
    if (value.type == platform::SettingType::String) {
        result.append("\"");
        result.append(value.text.c_str(), unsigned(value.text.size()));
        result.append("\"");
    } else {
        // Undoes the cast in setVariable: -1 is stored as 4294967295 and shown as -1 again.
        result.appendFormat("%d", int(int32_t(value.dword)));
    }
}

// A value text that is a whole number of the settings' 32-bit range, signed
// as the listing shows it: an optional sign, decimal digits, nothing after
// them but blanks. False for anything else.
bool readSettingNumber(const char *text, int32_t &number)
{
    const char *c = text;
    if (*c == '+' || *c == '-')
        ++c;
    // strtoll would skip blanks and return 0 for a word. Requiring a digit here means that it has
    // a number to read.
    if (!isDigit(*c))
        return false;
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would make a good
    // number fail.
    errno = 0;
    char *end = nullptr;
    const long long value = strtoll(text, &end, 10);
    while (isSpace(*end))
        ++end;
    // "2147483648" fits a long long but not the 32-bit range, and "12 x" leaves the x unread; both
    // are refused and number stays untouched.
    if (*end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return false;
    number = int32_t(value);
    return true;
}

// A missing name and a malformed one are kept apart because readNameOrAnswer answers them
// differently.
enum VariableName { NAME_MISSING, NAME_READ, NAME_MALFORMED };

// The name after "set", "get", "rm" or "del": a word, or any text between
// double quotes; after receives the line's text behind the name. A quoted
// name that is empty or never closed is malformed.
VariableName readVariableName(Tokenizer &tokenizer, std::string &name, std::string &after)
{
    // rest holds the line from the token just read onward, which is why the unquoted case steps
    // over the token's length to reach the text behind it.
    char token[Tokenizer::bufferSize];
    char rest[Tokenizer::bufferSize];
    if (!tokenizer.next(token, isIdentifierChar) || !tokenizer.rest(rest))
        return NAME_MISSING;
    if (token[0] != '"') {
        name = token;
        after = rest + strlen(token);
        return NAME_READ;
    }
    // A quoted name may contain blanks, so it is cut from the raw text and not taken from tokens.
    // From "my var" 5, with the quotes typed, name becomes my var and after becomes the blank and
    // the 5.
    const char *close = strchr(rest + 1, '"');
    if (!close || close == rest + 1)
        return NAME_MALFORMED;
    name.assign(rest + 1, size_t(close - (rest + 1)));
    after = close + 1;
    return NAME_READ;
}

// The stored value of that name (names ignore case), when there is one.
bool findVariable(const SettingsStore &key, const std::string &name, platform::SettingValue &found)
{
    // found is the buffer for every value looked at, so its contents mean something only when the
    // function returns true.
    const unsigned count = key.getValueCount();
    for (unsigned i = 0; i < count; ++i)
        if (key.enumValue(i, found) && equalsIgnoringCase(found.name.c_str(), name.c_str()))
            return true;
    return false;
}

// The name of a command's variable, or the answer when there is none: false
// with result filled (the invalid-command text for a malformed name).
bool readNameOrAnswer(Tokenizer &tokenizer, const char *command, std::string &name,
                      std::string &after, String &result)
{
    switch (readVariableName(tokenizer, name, after)) {
    case NAME_READ: return true;
    case NAME_MALFORMED: result.assign(consoleInvalidCommand); return false;
    case NAME_MISSING: break;
    }
    result.assign(command);
    result.append(": no variable name given");
    return false;
}

// Why the settings store refused a change, for an answer.
void appendStoreFailure(String &result)
{
    // Falls back to a general sentence when the platform layer has recorded no reason.
    const std::string reason = platform::takeLastError();
    result.append(reason.empty() ? "the settings file could not be written" : reason.c_str());
}

// The start of an error answer about one variable: "command name: ".
void beginVariableError(String &result, const char *command, const std::string &name)
{
    result.assign(command);
    result.append(" ");
    result.append(name.c_str(), unsigned(name.size()));
    result.append(": ");
}

// "set" name value. Stores a whole number of the 32-bit range, or the text
// between double quotes; anything else, and a store that cannot be written,
// is answered with what is wrong and nothing is stored.
void setVariable(Tokenizer &tokenizer, String &result)
{
    std::string name, after;
    if (!readNameOrAnswer(tokenizer, "set", name, after, result))
        return;
    // The value gets its own tokenizer on the text behind the name, because the first one has read
    // no further than the opening quote of a quoted name.
    Tokenizer valueTokens;
    valueTokens.setString(after.c_str());
    char value[Tokenizer::bufferSize];
    // next with no buffer only finds out whether anything follows the name; rest then delivers the
    // value whole, blanks included, which single tokens would split.
    if (!valueTokens.next(nullptr, isIdentifierChar) || !valueTokens.rest(value)) {
        beginVariableError(result, "set", name);
        result.append("no value given (a whole number, or text between double quotes)");
        return;
    }
    int32_t number = 0;
    // The opening quote alone decides the type: 12 is stored as a number, "12" in quotes as text.
    const bool text = value[0] == '"';
    if (!text && !readSettingNumber(value, number)) {
        beginVariableError(result, "set", name);
        result.appendFormat("\"%s\" is not a whole number from %d to %d; nothing stored", value,
                            INT32_MIN, INT32_MAX);
        return;
    }

    SettingsStore key;
    // stored carries success from step to step: nothing is written unless create succeeded, and a
    // failure at either step ends in the same answer below.
    bool stored = key.create();
    if (stored && text) {
        char *string = value + 1;
        // Ends the text at the next quote, in place, so that neither the quote nor what follows it
        // is stored.
        if (char *quote = strchr(string, '"'))
            *quote = '\0';
        stored = key.writeString(name.c_str(), string);
    } else if (stored) {
        // The two write calls take their arguments in opposite order: writeString has the name
        // first, writeDword the value.
        stored = key.writeDword(uint32_t(number), name.c_str());
    }
    key.close();
    // Success leaves result empty, which appendConsoleEcho turns into "Command OK".
    if (!stored) {
        beginVariableError(result, "set", name);
        result.append("not stored: ");
        appendStoreFailure(result);
    }
}

// "get" name: the variable as the listing shows it.
void getVariable(Tokenizer &tokenizer, String &result)
{
    std::string name, after;
    if (!readNameOrAnswer(tokenizer, "get", name, after, result))
        return;
    SettingsStore key;
    platform::SettingValue value;
    // A store that cannot be opened is answered like a name that is not in it.
    if (!key.open() || !findVariable(key, name, value)) {
        beginVariableError(result, "get", name);
        result.append("no such variable");
        return;
    }
    // Shows the name as it is stored, which may differ in case from what was typed.
    result.append(value.name.c_str(), unsigned(value.name.size()));
    result.append(" ");
    appendVariableValue(result, value);
}

// "rm", "del" name: deletes the variable; one that is not there, or a store
// that cannot be written, is answered with what is wrong.
void deleteVariable(Tokenizer &tokenizer, const char *command, String &result)
{
    std::string name, after;
    if (!readNameOrAnswer(tokenizer, command, name, after, result))
        return;
    SettingsStore key;
    platform::SettingValue value;
    // The lookup comes first so that an absent variable and a failed deletion get different
    // answers.
    if (!key.open() || !findVariable(key, name, value)) {
        beginVariableError(result, command, name);
        result.append("no such variable");
        return;
    }
    if (!key.deleteValue(name.c_str())) {
        beginVariableError(result, command, name);
        result.append("not deleted: ");
        appendStoreFailure(result);
    }
    key.close();
}

// "list", "ls": every variable, sorted by name, values in one column; a
// setting the program reads with a default and that is not stored is listed
// with that default, marked so.
void listVariables(String &result)
{
    std::vector<platform::SettingValue> entries;
    SettingsStore key;
    if (key.open()) {
        const unsigned count = key.getValueCount();
        entries.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            platform::SettingValue value;
            if (key.enumValue(i, value))
                entries.push_back(value);
        }
        key.close();
    }
    // Entries below this index come from the store, those from it on are defaults added next. The
    // marking at the end depends on this boundary, so entries must not be reordered.
    const size_t stored = entries.size();
    for (size_t i = 0; i < settingDefaultCount(); ++i) {
        const SettingDefault &row = settingDefault(i);
        bool listed = false;
        // A stored value hides the default of the same name, whatever its case. Defaults added
        // earlier are searched too, so a name is not added twice.
        for (size_t e = 0; e < entries.size() && !listed; ++e)
            listed = equalsIgnoringCase(entries[e].name.c_str(), row.name);
        if (listed)
            continue;
        platform::SettingValue value;
        value.name = row.name;
        // A row with a text is a string setting; a null text means that its number counts.
        value.type = row.text ? platform::SettingType::String : platform::SettingType::Dword;
        value.dword = uint32_t(row.dword);
        value.text = row.text ? row.text : "";
        entries.push_back(value);
    }
    if (entries.empty()) {
        result.assign(consoleNoVariables);
        return;
    }

    size_t longestName = 0;
    for (const platform::SettingValue &entry : entries)
        longestName = entry.name.size() > longestName ? entry.name.size() : longestName;
    // Sorting moves indices and not entries, so an index still tells whether its entry was stored.
    std::vector<unsigned> order(entries.size());
    for (unsigned i = 0; i < order.size(); ++i)
        order[i] = i;
    // Passes over neighbouring pairs until one pass swaps nothing. For the names b, A, c the order
    // becomes 1, 0, 2. Only strictly greater neighbours are swapped, so the loop ends even with
    // equal names. The time grows with the square of the count, which suits a short list.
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

    // One blank more than the longest name: with a longest name of 10 characters, each value
    // starts after 11.
    const size_t width = longestName + 1;
    for (unsigned index : order) {
        const platform::SettingValue &entry = entries[index];
        result.append(entry.name.c_str(), unsigned(entry.name.size()));
        for (size_t n = entry.name.size(); n < width; ++n)
            result.append(" ");
        appendVariableValue(result, entry);
        if (index >= stored)
            result.append(" (default)");
        result.append("\r\n");
    }
}

// "cpu": vendor, brand and a clock measured now.
void describeCpu(String &result)
{
    const int64_t clock = measureClock();
    // Adding half a megahertz rounds to the nearest: 2999600000 Hz gives 3000, where plain
    // division would give 2999. The sum is 64-bit because such clocks exceed a 32-bit int.
    const int mhz = int((clock + 500000) / 1000000);
    result.append(cpuInfo.vendor);
    if (cpuInfo.brand[0] != '\0') {
        result.append(", ");
        result.append(cpuInfo.brand);
    }
    result.appendFormat(", %dMHz", mhz);
}

} // namespace

// Takes no sign, so "-5" is refused here; readThreeNumbers reads the minus as a token of its own.
// value is written only on success.
bool readConsoleNumber(const char *token, float &value)
{
    // Words are no numbers: strtod would read "inf" and "nan" from them.
    if (!isDigit(token[0]) && token[0] != '.')
        return false;
    char *end = nullptr;
    const double number = strtod(token, &end);
    // The whole token must be used up, so "1x" fails. The check is made on the float because 1e39
    // is finite as a double but infinite as a float.
    if (end == token || *end != '\0' || !std::isfinite(float(number)))
        return false;
    value = float(number);
    return true;
}

// Reads exactly three numbers, separated by blanks or commas. Numbers read before an error are
// already in values, so a caller may use the array only when the result is true.
bool readThreeNumbers(Tokenizer &tokenizer, const char *command, float values[3], String &error)
{
    char token[Tokenizer::bufferSize];
    for (int i = 0; i < 3; ++i) {
        bool read = tokenizer.next(token, isIdentifierChar);
        // One comma is skipped before each number, the first included.
        if (read && token[0] == ',')
            read = tokenizer.next(token, isIdentifierChar);
        // The minus is a separate token, so in 1,-2,3 the second pass reads the comma, the minus
        // and then 2, and negates it at the end.
        const bool negative = read && token[0] == '-';
        if (negative)
            read = tokenizer.next(token, isIdentifierChar);
        if (!read) {
            error.assign(command);
            // i equals the count of numbers already read, so it selects the wording: 1,2, with a
            // comma at the end stops at i = 2 and says "two given".
            error.appendFormat(": three numbers are needed, as in %s 1,2,3; %s", command,
                               i == 0   ? "none given"
                               : i == 1 ? "one given"
                                        : "two given");
            return false;
        }
        if (!readConsoleNumber(token, values[i])) {
            error.assign(command);
            error.appendFormat(": \"%s\" is not a number", token);
            return false;
        }
        if (negative)
            values[i] = -values[i];
    }
    // Whatever token is left over is an error, even a lone comma as in 1,2,3, with nothing behind
    // it.
    if (tokenizer.next(token, isIdentifierChar)) {
        error.assign(command);
        error.appendFormat(": three numbers are needed, as in %s 1,2,3; more given", command);
        return false;
    }
    return true;
}

// An empty line counts as blank too.
bool blankConsoleLine(const char *line)
{
    while (isSpace(*line))
        ++line;
    return *line == '\0';
}

namespace {

// The command names, as the help text's first column lists them ("list/ls":
// both); header lines ("OpenGL only:") name none.
std::vector<std::string> consoleCommandNames()
{
    std::vector<std::string> names;
    for (const char *line = consoleHelpText; *line;) {
        const char *end = line;
        while (*end && !isSpace(*end) && *end != ':')
            ++end;
        if (*end != ':') {
            std::string column(line, end);
            // Splits off one alternative per pass: "list/ls" gives "list" here, and the remaining
            // "ls" is added below.
            for (size_t slash; (slash = column.find('/')) != std::string::npos;) {
                names.push_back(column.substr(0, slash));
                column.erase(0, slash + 1);
            }
            // An empty line of the help text leaves an empty column, which names no command.
            if (!column.empty())
                names.push_back(column);
        }
        const char *next = strchr(line, '\n');
        // Without a further line end this moves to the terminating zero, which ends the outer
        // loop.
        line = next ? next + 1 : line + strlen(line);
    }
    return names;
}

// Reads the store afresh on each call, so a variable set a moment ago can be completed. A store
// that cannot be opened gives an empty list.
std::vector<std::string> variableNames()
{
    std::vector<std::string> names;
    SettingsStore key;
    platform::SettingValue value;
    if (key.open())
        for (unsigned i = 0; i < key.getValueCount(); ++i)
            if (key.enumValue(i, value))
                names.push_back(value.name);
    return names;
}

bool startsWithIgnoringCase(const std::string &text, const std::string &start)
{
    if (start.size() > text.size())
        return false;
    for (size_t i = 0; i < start.size(); ++i)
        if (asciiLower(text[i]) != asciiLower(start[i]))
            return false;
    return true;
}

} // namespace

// Extends the last word of line as far as the matching names agree. True means that line has
// changed; with no match, or nothing to add, it is left as it was.
bool completeConsoleLine(std::string &line)
{
    const size_t wordStart = line.find_last_of(" \t") + 1; // 0 without a blank
    const std::string word = line.substr(wordStart);
    const size_t firstEnd = line.find_first_of(" \t");
    std::vector<std::string> names;
    if (wordStart == 0) {
        names = consoleCommandNames();
    } else {
        const std::string first = line.substr(0, firstEnd);
        // A later word gets completion only behind these four commands. In "set foo ba" the text
        // after "set" starts at 4 but the last word at 8, so the check below refuses it.
        const bool takesVariable =
            equalsIgnoringCase(first.c_str(), "set") || equalsIgnoringCase(first.c_str(), "get") ||
            equalsIgnoringCase(first.c_str(), "rm") || equalsIgnoringCase(first.c_str(), "del");
        // Only the word right after the command names a variable.
        if (!takesVariable || line.find_first_not_of(" \t", firstEnd) != wordStart)
            return false;
        names = variableNames();
    }
    if (word.empty())
        return false;
    // The help text lists "set" on two neighbouring lines. Dropping a repeat of the last match
    // keeps such a command from counting as two candidates.
    std::vector<std::string> fitting;
    for (const std::string &name : names)
        if (startsWithIgnoringCase(name, word) && (fitting.empty() || fitting.back() != name))
            fitting.push_back(name);
    if (fitting.empty())
        return false;
    // Shrinks the first match to the part all matches share, ignoring case. "d" matches del,
    // demorec, demostop and demoplay and becomes "de"; "demo" cannot grow and gives false.
    std::string completed = fitting[0];
    for (const std::string &name : fitting) {
        size_t common = 0;
        while (common < completed.size() && common < name.size() &&
               asciiLower(completed[common]) == asciiLower(name[common]))
            ++common;
        completed.resize(common);
    }
    // A single match gets a blank so that the argument can follow; this also lets a name already
    // typed in full, such as "help", still gain something.
    if (fitting.size() == 1)
        completed += ' ';
    if (completed.size() <= word.size())
        return false;
    // The typed word is replaced and not extended, so it takes on the spelling of the name found.
    line = line.substr(0, wordStart) + completed;
    return true;
}

// Only the first word counts, so "clear" with anything behind it clears as well.
bool consoleLineClears(const char *line)
{
    Tokenizer tokenizer;
    tokenizer.setString(line);
    char word[Tokenizer::bufferSize];
    return tokenizer.next(word, isIdentifierChar) && equalsIgnoringCase(word, "clear");
}

// Runs one line and leaves its answer in result, which should come in empty, since several
// commands append to it. The history changes here only for "clear"; adding the echo is a separate
// call to appendConsoleEcho.
void executeConsoleLine(const char *line, String &history, String &result, ConsoleHost &host)
{
    if (consoleLineClears(line)) {
        history.assign("");
        return;
    }
    Tokenizer tokenizer;
    tokenizer.setString(line);
    char word[Tokenizer::bufferSize];
    // Built-in names are tried first, so the host never sees them. The handlers read on with this
    // same tokenizer, which now stands behind the command word.
    if (tokenizer.next(word, isIdentifierChar)) {
        if (equalsIgnoringCase(word, "help")) {
            result.append(consoleHelpText);
            return;
        }
        if (equalsIgnoringCase(word, "set")) {
            setVariable(tokenizer, result);
            return;
        }
        if (equalsIgnoringCase(word, "get")) {
            getVariable(tokenizer, result);
            return;
        }
        if (equalsIgnoringCase(word, "rm") || equalsIgnoringCase(word, "del")) {
            // Passes the plain lower-case name, so that answers read alike however the command was
            // typed.
            deleteVariable(tokenizer, equalsIgnoringCase(word, "rm") ? "rm" : "del", result);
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
    // The host gets the whole line, not just what follows the first word. If it declines, its text
    // in result is replaced by the standard answer.
    if (!host.processCommand(line, result))
        result.assign(consoleInvalidCommand);
}

// Fills added with exactly what is appended to history, and may change result too. An empty result
// for the line "set a 5" gives a line end, "> set a 5", another line end and "Command OK". No line
// end follows, because the next prompt begins with one.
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

// Counts line breaks plus one, so an empty text has one line and a text ending in a break has an
// empty last line.
int countConsoleLines(const char *text)
{
    int lines = 1;
    for (const char *c = text; *c; ++c) {
        if (*c == '\r') {
            ++lines;
            // "\r\n" is one break, so its second half is skipped. Looking at c[1] stays within the
            // text because at worst it is the terminating zero.
            if (c[1] == '\n')
                ++c;
        } else if (*c == '\n') {
            ++lines;
        }
    }
    return lines;
}
