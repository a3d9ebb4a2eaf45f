// The console interpreter through executeConsoleLine with a made-up host:
// the help text, the settings variables (odd names and values), the listing,
// the three-number reading, command case, the invalid-command answer, and the
// history composition. Each test keeps its variables in a settings file of
// its own.
#include "console/Console.h"

#include "console/CpuInfo.h"
#include "console/SettingDefaults.h"
#include "core/Tokenizer.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Records what the interpreter asked of the program; takes "hook" lines.
class FakeHost : public ConsoleHost {
public:
    void toggleConsole() override { ++toggles; }
    void closeMainWindow() override { ++closes; }
    bool processCommand(const char *line, String &result) override
    {
        // Every line offered is recorded, even one refused below, so an empty hookLines proves
        // that the interpreter never asked the host.
        hookLines.push_back(line);
        // Only the first four characters count, so "hook 1" is taken. A shorter line such as "ho"
        // simply compares unequal.
        if (std::string(line).compare(0, 4, "hook") == 0) {
            result.assign("hooked");
            return true;
        }
        // Refusing the line leaves the answer to the interpreter, which then reports an invalid
        // command.
        return false;
    }
    int toggles = 0;
    int closes = 0;
    std::vector<std::string> hookLines;
};

// Runs single console lines against a fake host. Between two calls of run() only the host's
// records and the settings file persist, since each call makes its own history and result.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and the process id together keep tests that run at the same time in
        // separate processes from sharing one store.
        settingsFile = ::testing::TempDir() + "veltra-console-" + info->name() + "-" +
                       std::to_string(getpid()) + ".settings";
        // A file left by an earlier process with the same id would add variables to the listings.
        // If there is none, remove() fails and the result is ignored.
        remove(settingsFile.c_str());
        platform::setSettingsPath(settingsFile);
    }
    void TearDown() override { remove(settingsFile.c_str()); }

    // The result of one line; the history starts as given.
    std::string run(const char *line, const char *startHistory = "", std::string *history = nullptr)
    {
        // Both strings are new for each call, so text echoed or cleared by one line cannot affect
        // the next; a test that needs the history asks for a copy.
        String h, result;
        h.assign(startHistory);
        executeConsoleLine(line, h, result, host);
        if (history)
            *history = h.data;
        return result.data;
    }
    // Only the last answer is returned and the earlier ones are dropped, so a set that failed on
    // the way shows up only in what the test checks later. An empty list gives "".
    std::string runAll(const std::vector<const char *> &lines)
    {
        std::string last;
        for (const char *line : lines)
            last = run(line);
        return last;
    }

    FakeHost host;
    std::string settingsFile;
};

} // namespace

TEST_F(ConsoleTest, HelpListsTheCommandsInOrderEachLineEndedByCrLf)
{
    const char *lines[] = {
        "clear           - clear the output screen",
        "help            - display this text",
        "list/ls         - list all variables",
        "set a b         - set the variable a to the integer value b",
        "set a \"b\"       - set the variable a to the string value b",
        "get a           - show the variable a",
        "pos             - shows position",
        "setpos a,b,c    - set position to (a,b,c)",
        "angles          - shows viewing angles",
        "setangles a,b,c - set viewing angles to (a,b,c)",
        "rm/del a        - delete variable a",
        "exit            - close the console",
        "quit            - close the application",
        "cpu             - show cpu info",
        "vendor          - show graphic card vendor",
        "renderer        - show renderer",
        "version         - show driver version",
        "",
        "OpenGL only:",
        "extensions      - list supported OpenGL extensions",
        "",
        "Camera flights:",
        "demorec file    - record the camera to file",
        "demostop        - stop recording, else stop playing",
        "demoplay file   - play file in a loop, frame times to demo.log",
        "",
        "Levels:",
        "map file        - show the level of the T3D map file",
    };
    // Every entry gets its own line end, the last one included, and the empty entries become bare
    // CR LF lines between the groups.
    std::string expected;
    for (const char *line : lines)
        expected += std::string(line) + "\r\n";
    EXPECT_EQ(run("help"), expected);
    EXPECT_TRUE(host.hookLines.empty()) << "built-in commands never reach the hook";
}

// The README shows the help text as it is, indented as a block.
TEST(ConsoleHelp, TheReadmeHoldsTheHelpTextWhole)
{
    // If the README cannot be opened, the stream stays empty and the search below fails, so a
    // wrong source folder does not pass unnoticed.
    std::ifstream file(std::string(VELTRA_SOURCE_DIR) + "/README.md");
    std::stringstream readme;
    readme << file.rdbuf();
    std::string block;
    std::stringstream help(consoleHelpText);
    // getline splits at the \n and leaves the \r on the line. The pop_back below relies on that:
    // each line of the help text must end in CR LF, or a visible character would be lost, and a
    // line with no \r at all could be empty when popped.
    for (std::string line; std::getline(help, line);) {
        line.pop_back(); // the \r
        // Blank lines stay without the four spaces, so the README must not have trailing blanks
        // there. The whole text is searched as one block, which makes order and gaps count as
        // well.
        block += line.empty() ? "\n" : "    " + line + "\n";
    }
    EXPECT_NE(readme.str().find(block), std::string::npos) << "README.md should show:\n" << block;
}

TEST_F(ConsoleTest, SetStoresIntegersAndQuotedStringsAndListShowsThemSortedInAColumn)
{
    struct Case {
        std::vector<const char *> lines;
        const char *listing;
    };
    // The value column starts one space after the longest name: FSAALevel has 9 characters, so
    // Name is followed by 6 spaces and Width by 5. Sorting compares names as lower case, which
    // puts "_x" before "a"; folding to upper case would put it after "b". Text behind a closing
    // quote is dropped, and a new value may change the type of the old one.
    const Case cases[] = {
        {{"set Width 800", "set FSAALevel 4", "set Name \"hello world\""},
         "FSAALevel 4\r\nName      \"hello world\"\r\nWidth     800\r\n"},
        {{"set x -5"}, "x -5\r\n"},
        {{"set x  \t 7  "}, "x 7\r\n"},
        {{"set x +2147483647", "set y -2147483648"}, "x 2147483647\r\ny -2147483648\r\n"},
        {{"set s \"unterminated text"}, "s \"unterminated text\"\r\n"},
        {{"set s \"\""}, "s \"\"\r\n"},
        {{"set s \"a\" trailing"}, "s \"a\"\r\n"},
        {{"set s 5", "set s \"now text\""}, "s \"now text\"\r\n"},
        {{"set Width 800", "set WIDTH 1024"}, "Width 1024\r\n"}, // names ignore case
        {{"set b 1", "set A_ 2", "set a 3", "set _x 4"}, "_x 4\r\na  3\r\nA_ 2\r\nb  1\r\n"},
        {{"set 5 6", "set = 1"}, "5 6\r\n= 1\r\n"}, // any first token names a value
        {{"set Width 800", "rm Width", "set a 1", "DEL a"}, "No variables are set"},
        // A quoted name is the text between the quotes, spaces and all.
        {{"set \"weird name\" 3", "set \"x\"\"y z\""}, "weird name 3\r\nx          \"y z\"\r\n"},
        {{"set \"a b\" 1", "set \"c\" 2", "rm \"a b\"", "del \"c\""}, "No variables are set"},
    };
    for (const Case &c : cases) {
        // SetUp empties the store only once per test, so each case has to do it again or it would
        // list the variables of the case before.
        remove(settingsFile.c_str());
        // A successful set or rm answers with an empty result; the words "Command OK" are added
        // only when the echo is composed.
        for (const char *line : c.lines)
            EXPECT_EQ(run(line), "") << line;
        EXPECT_EQ(run("list"), c.listing) << c.lines.front();
        EXPECT_EQ(run("ls"), c.listing) << c.lines.front();
    }
}

// The settings a program reads with a default are listed whether stored or
// not: a stored one with its value (found in any letter case, listed once),
// one not stored with its default, marked so.
TEST_F(ConsoleTest, SettingsWithDefaultsAreListedSetOrNot)
{
    // A row with a text is a string setting: Mode is listed as "fast" in quotes and its number 0
    // is not shown. Rows with only a number are integer settings.
    static const SettingDefault rows[] = {{"Gamma", 2}, {"Mode", 0, "fast"}, {"keep", 9}};
    registerSettingDefaults(rows, 3);
    registerSettingDefaults(rows, 3); // a table counts once
    // The rows are merged into the same order that ignores case: keep stands between Gamma and
    // Mode, where plain byte order would put it last.
    EXPECT_EQ(run("ls"), "Gamma 2 (default)\r\nkeep  9 (default)\r\nMode  \"fast\" (default)\r\n");
    // The stored spelling wins over the one in the table, so the row then reads "gamma" and loses
    // its default mark.
    EXPECT_EQ(run("set gamma 3"), "");
    EXPECT_EQ(run("set keep 1"), "");
    EXPECT_EQ(run("ls"), "gamma 3\r\nkeep  1\r\nMode  \"fast\" (default)\r\n");
    // The registered tables are shared by the whole process. Left in place, this one would add its
    // rows to the listings of later tests, and "No variables are set" would no longer appear.
    unregisterSettingDefaults(rows);
    EXPECT_EQ(run("ls"), "gamma 3\r\nkeep  1\r\n");
}

TEST_F(ConsoleTest, ListingWithoutASettingsFileSaysSo)
{
    // SetUp has removed the file and nothing has been stored yet. Reading a missing store counts
    // as empty, and deleting from it gives the same answer as an unknown name.
    EXPECT_EQ(run("list"), "No variables are set");
    EXPECT_EQ(run("rm x"), "rm x: no such variable");
}

// Lines the interpreter refuses: each answer names what is wrong, and
// nothing is stored or deleted. The store holds "keep" 1 before each line.
TEST_F(ConsoleTest, BadVariableLinesAreAnsweredWithWhatIsWrongAndChangeNothing)
{
    const char *range = " is not a whole number from -2147483648 to 2147483647; nothing stored";
    struct Case {
        const char *line;
        std::string answer;
    };
    // The limits are tried one step outside the 32-bit range on both sides. Everything after the
    // name is taken as the value and quoted back, so "7 8" and "- 5" are refused as a whole, while
    // blanks alone count as no value. The answer to "SET" names the command in lower case.
    const Case cases[] = {
        {"set Width abc", "set Width: \"abc\"" + std::string(range)},
        {"set Height 12x", "set Height: \"12x\"" + std::string(range)},
        {"set Big 99999999999", "set Big: \"99999999999\"" + std::string(range)},
        {"set Big 2147483648", "set Big: \"2147483648\"" + std::string(range)},
        {"set Big -2147483649", "set Big: \"-2147483649\"" + std::string(range)},
        {"set x 1.5", "set x: \"1.5\"" + std::string(range)},
        {"set x - 5", "set x: \"- 5\"" + std::string(range)},
        {"set keep 7 8", "set keep: \"7 8\"" + std::string(range)},
        {"set a", "set a: no value given (a whole number, or text between double quotes)"},
        {"set \"lonely\"   ",
         "set lonely: no value given (a whole number, or text between double quotes)"},
        {"set", "set: no variable name given"},
        {"SET   ", "set: no variable name given"},
        {"rm nosuch", "rm nosuch: no such variable"},
        {"del \"no such\"", "del no such: no such variable"},
        {"rm", "rm: no variable name given"},
        {"get nosuch", "get nosuch: no such variable"},
        {"get", "get: no variable name given"},
    };
    for (const Case &c : cases) {
        remove(settingsFile.c_str());
        // This gives each line something to damage: "set keep 7 8" must not leave 7 behind, and a
        // failed rm must not take another variable with it.
        run("set keep 1");
        EXPECT_EQ(run(c.line), c.answer) << c.line;
        EXPECT_EQ(run("ls"), "keep 1\r\n") << c.line;
    }
    // A refused set, rm or get counts as handled, so the host is not offered the line as a
    // possible command of its own.
    EXPECT_TRUE(host.hookLines.empty());
}

TEST_F(ConsoleTest, GetShowsOneVariableAsTheListingDoes)
{
    runAll({"set Width 800", "set Name \"hello world\"", "set neg -3"});
    // Unlike a listing, the answer has one space after the name whatever the length of the other
    // names, and no line end.
    EXPECT_EQ(run("get Width"), "Width 800");
    // The answer shows the name as it was stored, not as it was typed.
    EXPECT_EQ(run("GET width"), "Width 800") << "names ignore case";
    EXPECT_EQ(run("get Name"), "Name \"hello world\"");
    EXPECT_EQ(run("get neg"), "neg -3");
    EXPECT_EQ(run("rm width"), "");
    EXPECT_EQ(run("get Width"), "get Width: no such variable");
}

// A store that cannot be written: the answer says so instead of "Command OK".
TEST_F(ConsoleTest, ChangesTheStoreRefusesAreReportedAsFailures)
{
    // This has to succeed before the lock is blocked, so that the failed rm has a real variable to
    // leave alone.
    run("set keep 1");
    const std::string lock = settingsFile + ".lock";
    // The set above may have left a lock file, and mkdir fails if the path exists in any form.
    remove(lock.c_str());
    ASSERT_EQ(mkdir(lock.c_str(), 0700), 0) << "a folder where the lock file must be";
    const std::string set = run("set Width 800");
    const std::string removed = run("rm keep");
    // The folder goes before the checks because TearDown deletes only the settings file and would
    // leave it behind.
    rmdir(lock.c_str());
    // 22 is the length of the expected beginning, as 21 is for the rm answer below. The reason
    // that follows is left open, except that the set answer must contain the path of the lock.
    EXPECT_EQ(set.compare(0, 22, "set Width: not stored:"), 0) << set;
    EXPECT_NE(set.find(lock), std::string::npos) << set;
    EXPECT_EQ(removed.compare(0, 21, "rm keep: not deleted:"), 0) << removed;
    EXPECT_EQ(run("ls"), "keep 1\r\n");
}

// An empty or unclosed quoted name is no command; nothing is stored.
TEST_F(ConsoleTest, MalformedQuotedNamesAreInvalidCommands)
{
    const char *invalid = "Invalid command. Type help for a list of valid commands.";
    run("set keep 1");
    // These lines get the general answer rather than one about the name, because without a usable
    // closing quote or any text between the quotes there is no name to report.
    for (const char *line : {"set \"\" 3", "set \"weird name 3", "set \"", "SET \"\"", "rm \"keep",
                             "del \"\"", "rm \""})
        EXPECT_EQ(run(line), invalid) << line;
    EXPECT_EQ(run("ls"), "keep 1\r\n");
    EXPECT_TRUE(host.hookLines.empty());
}

TEST_F(ConsoleTest, SetWritesTheStoreTheProgramReads)
{
    run("set Width 800");
    run("set Name \"hello world\"");
    // A store opened separately reads the values back, which shows that they reached the settings
    // file with their types and that the quotes are not part of the stored text.
    SettingsStore key;
    ASSERT_TRUE(key.open());
    int32_t width = 0;
    std::string name;
    EXPECT_TRUE(key.readDword(width, "Width"));
    EXPECT_EQ(width, 800);
    EXPECT_TRUE(key.readString(name, "Name"));
    EXPECT_EQ(name, "hello world");
}

TEST_F(ConsoleTest, ThreeNumbersAreReadWithCommasAndMinusSigns)
{
    struct Case {
        const char *line;
        float a, b, c;
    };
    // One case a line, each with its comment.
    // clang-format off
    const Case cases[] = {
        {"setpos 1,2,3", 1, 2, 3},         {"setpos 1 2 3", 1, 2, 3},
        {"setpos -1,-2,-3", -1, -2, -3},   {"setpos 1.5, -2.25 ,3", 1.5f, -2.25f, 3},
        {"setpos - 3 0 0.5", -3, 0, 0.5f},
    };
    // clang-format on
    for (const Case &c : cases) {
        Tokenizer tokenizer;
        tokenizer.setString(c.line);
        // The command word must be consumed first, because readThreeNumbers starts at the
        // tokenizer's current place and expects only the numbers.
        ASSERT_TRUE(tokenizer.next(nullptr, isIdentifierChar));
        // No case expects -99, so a value that was never written cannot pass as a result.
        float values[3] = {-99, -99, -99};
        String error;
        EXPECT_TRUE(readThreeNumbers(tokenizer, "setpos", values, error)) << c.line;
        EXPECT_EQ(values[0], c.a) << c.line;
        EXPECT_EQ(values[1], c.b) << c.line;
        EXPECT_EQ(values[2], c.c) << c.line;
        EXPECT_EQ(error.length, 0u) << c.line;
    }
}

TEST_F(ConsoleTest, TooFewOrTooManyOrNonNumbersAreRefused)
{
    const std::string needed = "setpos: three numbers are needed, as in setpos 1,2,3; ";
    struct Case {
        const char *line;
        std::string error;
    };
    // A trailing comma or a lone minus adds no number, so "1,2," and "1 2 -" both count two. A
    // fourth number refuses the whole line instead of being ignored. For a wrong word the answer
    // quotes the token that failed, and the last case has the form of a number but exceeds the
    // largest float, about 3.4e38.
    const Case cases[] = {
        {"setpos", needed + "none given"},
        {"setpos 5", needed + "one given"},
        {"setpos 1,2", needed + "two given"},
        {"setpos 1,2,", needed + "two given"},
        {"setpos 1 2 -", needed + "two given"},
        {"setpos 1,2,3,4", needed + "more given"},
        {"setpos a,b,c", "setpos: \"a\" is not a number"},
        {"setpos 1,nan,1", "setpos: \"nan\" is not a number"},
        {"setpos 1 inf 1", "setpos: \"inf\" is not a number"},
        {"setpos 1e5 1 1", "setpos: \"e5\" is not a number"}, // "1", then the word "e5"
        {"setpos 1.2.3 1 1", "setpos: \"1.2.3\" is not a number"},
        {"setpos 1e99999 1 1", "setpos: \"e99999\" is not a number"},
        {"setpos 100000000000000000000000000000000000000000 1 1",
         "setpos: \"100000000000000000000000000000000000000000\" is not a number"},
    };
    for (const Case &c : cases) {
        Tokenizer tokenizer;
        tokenizer.setString(c.line);
        ASSERT_TRUE(tokenizer.next(nullptr, isIdentifierChar));
        float values[3] = {-99, -99, -99};
        String error;
        EXPECT_FALSE(readThreeNumbers(tokenizer, "setpos", values, error)) << c.line;
        EXPECT_EQ(std::string(error.data), c.error) << c.line;
    }
    float number = -1.0f;
    EXPECT_FALSE(readConsoleNumber("10000000000000000000000000000000000000000", number))
        << "beyond the float range";
    EXPECT_TRUE(readConsoleNumber(".5", number)) << "a token from the point on is a number";
    EXPECT_EQ(number, 0.5f);
}

TEST_F(ConsoleTest, CommandsIgnoreCaseAndUnknownLinesAreInvalid)
{
    std::string history;
    // The old text is gone from the history, and the result is empty too, so clear adds no output
    // of its own.
    EXPECT_EQ(run("CLEAR", "old text", &history), "");
    EXPECT_EQ(history, "");
    EXPECT_EQ(run("Help"), run("help"));
    run("set a 1");
    EXPECT_EQ(run("LS"), "a 1\r\n");
    run("EXIT");
    run("Quit");
    // EXIT only toggles the console while Quit closes the main window; one count each shows that
    // neither does the work of the other.
    EXPECT_EQ(host.toggles, 1);
    EXPECT_EQ(host.closes, 1);

    const char *invalid = "Invalid command. Type help for a list of valid commands.";
    // "helpme" and "lsx" show that the whole word must match, not just its beginning. Blank lines
    // are refused like any unknown word.
    for (const char *line : {"bogus", "", "   ", "123", "helpme", "-", "lsx"})
        EXPECT_EQ(run(line), invalid) << "'" << line << "'";
    EXPECT_EQ(run("hook 1"), "hooked") << "the application's hook comes last";
    EXPECT_EQ(host.hookLines.back(), "hook 1") << "the hook gets the whole line";
}

TEST_F(ConsoleTest, CpuShowsVendorBrandAndAFreshClock)
{
    // This fills the global cpuInfo from which the expected text is built, so the test holds on
    // any processor.
    identifyCpu();
    const std::string text = run("cpu");
    std::string expected = cpuInfo.vendor;
    // With an empty brand the separating comma is left out as well.
    if (cpuInfo.brand[0])
        expected += std::string(", ") + cpuInfo.brand;
    // This must be an ASSERT: substr below throws if the text is shorter than the expected
    // beginning.
    ASSERT_EQ(text.compare(0, expected.size(), expected), 0) << text;
    const std::string rest = text.substr(expected.size());
    int mhz = 0;
    char tail[8] = {};
    // Text after "MHz" would fill tail and raise the count to 2. White space there is skipped and
    // does not count. tail holds the 7 characters allowed plus the closing zero.
    ASSERT_EQ(sscanf(rest.c_str(), ", %dMHz%7s", &mhz, tail), 1) << rest;
    EXPECT_GT(mhz, 0);
}

TEST(ConsoleHistory, EchoesPromptLineAndTrimmedResult)
{
    struct Case {
        const char *history, *line, *result, *expected;
    };
    // An echo is a line break, "> " and the line, another line break, then the result without its
    // trailing white space. Leading line break and prompt are added even to an empty history.
    // "Command OK" stands in only for a result that was empty before trimming.
    const Case cases[] = {
        {"", "help", "a\r\nb\r\n", "\r\n> help\r\na\r\nb"},
        {"", "set x 1", "", "\r\n> set x 1\r\nCommand OK"},
        {"\r\n> old\r\nx", "pos", "(1.000000, 2.000000, 3.000000)",
         "\r\n> old\r\nx\r\n> pos\r\n(1.000000, 2.000000, 3.000000)"},
        {"", "ext", "A\r\nB\r\n \t\r\n", "\r\n> ext\r\nA\r\nB"},
        {"", "x", " \r\n\t", "\r\n> x\r\n"}, // all trimmed away: not "Command OK"
    };
    for (const Case &c : cases) {
        String history, result, added;
        history.assign(c.history);
        result.assign(c.result);
        appendConsoleEcho(history, c.line, result, added);
        EXPECT_EQ(std::string(history.data), c.expected) << c.line;
        // The added text is exactly what was appended, so the old history followed by it must
        // equal the new one. A caller can therefore extend a shown history without replacing it.
        EXPECT_EQ(std::string(c.history) + added.data, c.expected) << c.line;
    }
}

TEST(ConsoleHistory, ClearLeavesOnlyItsOwnEcho)
{
    FakeHost host;
    String history, result, added;
    history.assign("\r\n> help\r\nlots");
    // The order matters: clear empties the history while it runs and the echo is appended
    // afterwards, so the cleared console still shows the clear command itself.
    executeConsoleLine("clear", history, result, host);
    appendConsoleEcho(history, "clear", result, added);
    EXPECT_STREQ(history.data, "\r\n> clear\r\nCommand OK");
}

TEST(ConsoleHistory, LinesAndTheScrollToTheLastFifteen)
{
    // The count is the number of line breaks plus one, with CR LF taken as a single break. In
    // "a\nb\rc\r\n" there are three breaks, which makes 4 lines.
    EXPECT_EQ(countConsoleLines(""), 1);
    EXPECT_EQ(countConsoleLines("\r\n> help\r\nx"), 3);
    EXPECT_EQ(countConsoleLines("a\nb\rc\r\n"), 4);
    // The amount is relative to the first visible line: lines - 15 - first. With 41 lines seen
    // from the top that is 26, and two more lines from there give 43 - 15 - 26 = 2.
    EXPECT_EQ(consoleScrollAmount(0, 41), 26);
    EXPECT_EQ(consoleScrollAmount(26, 43), 2);
    EXPECT_EQ(consoleScrollAmount(0, 3), -12); // a short history stays at its top
}

// Tab completion: command names from the help text as the first word,
// stored variable names after set, get, rm and del; a word that several names
// begin with grows as far as they agree.
TEST_F(ConsoleTest, TabCompletesCommandAndVariableNames)
{
    runAll({"set MouseSpeed 5", "set MouseInvert 0", "set Width 800"});
    // A single match is written in its own spelling and followed by a space, so "SETP" becomes
    // "setpos ". Several matches add only their common part and no space: "Mou" grows to "Mouse",
    // shared by MouseSpeed and MouseInvert. If nothing can be added the function returns false.
    // Spacing typed earlier in the line is kept.
    const struct {
        const char *line;
        const char *completed; // null: the line stays as it is
    } cases[] = {
        {"cl", "clear "},
        {"SETP", "setpos "},
        {"dem", "demo"},
        {"demo", nullptr}, // demorec, demostop, demoplay
        {"l", nullptr},    // list, ls
        {"ma", "map "},
        {"set W", "set Width "},
        {"get mouses", "get MouseSpeed "},
        {"rm  Mou", "rm  Mouse"},
        {"del Mouse", nullptr},
        {"set Width 8", nullptr}, // a value is no name
        {"pos x", nullptr},
        {"zz", nullptr},
        {"", nullptr},
        {"set ", nullptr},
    };
    for (const auto &c : cases) {
        // The line is changed in place, so each case works on a copy. The check after the call
        // also proves that a refused completion leaves the text untouched.
        std::string line = c.line;
        EXPECT_EQ(completeConsoleLine(line), c.completed != nullptr) << c.line;
        EXPECT_EQ(line, c.completed ? c.completed : c.line) << c.line;
    }
}
