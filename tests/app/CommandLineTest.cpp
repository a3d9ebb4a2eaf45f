// The command line: accepted options, file names made absolute against the
// starting directory, the usage errors; and the option parser every program
// shares (help, version, "--", "--name=value", the wrapped usage line).
#include "app/CommandLine.h"
#include "core/Options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The pointers lead into the strings of words, so words must outlive the result and stay unchanged
// while it is in use. An empty word still works: its first character is the terminating zero.
std::vector<char *> argvOf(std::vector<std::string> &words)
{
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(&word[0]);
    // Ends the array the way main's argv ends. It is not part of the count: callers pass
    // words.size(), so two words give a count of 2 and three pointers.
    argv.push_back(nullptr);
    return argv;
}

// The null program path is enough because the name is given here. An empty version is filled in
// with veltraVersion, which the --version test relies on.
ProgramDescription describe(const char *name, const char *purpose, const char *version = "")
{
    ProgramDescription program;
    program.name = name;
    program.purpose = purpose;
    program.version = version;
    return completeDescription(program, nullptr);
}

// Takes the words by value so that it can put the program name in front as argv[0]. That copy and
// argv are gone on return, so what the tests read from options afterwards must not point into
// them.
CommandLineResult parse(std::vector<std::string> words, CommandLine &options,
                        const ProgramDescription &program = describe("lighting-demo",
                                                                     "Runs the lighting demo."),
                        const ApplicationOptions &extra = ApplicationOptions())
{
    words.insert(words.begin(), program.name);
    std::vector<char *> argv = argvOf(words);
    return parseCommandLine(int(words.size()), argv.data(), options, program, extra);
}

// A final newline adds no empty line: "a\nb\n" gives two lines. The newlines themselves are
// dropped, so a line's size is its width in columns.
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(CommandLine, ReadsEveryOption)
{
    CommandLine options;
    // Mixes both spellings of a value, "--name value" and "--name=value", and gives --exec twice,
    // which must collect the lines in order instead of keeping the last.
    ASSERT_EQ(parse({"--settings", "/tmp/s", "--batch", "--frames", "12", "--fixed-step=0.02",
                     "--fullscreen", "--exec", "pos", "--exec=setpos 1,2,3"},
                    options),
              COMMANDLINE_RUN);
    EXPECT_EQ(options.settingsFile, "/tmp/s");
    EXPECT_TRUE(options.batch);
    EXPECT_EQ(options.frames, 12);
    EXPECT_FLOAT_EQ(options.fixedStep, 0.02f);
    EXPECT_EQ(options.fullscreen, 1);
    EXPECT_EQ(options.execLines, (std::vector<std::string>{"pos", "setpos 1,2,3"}));

    // A fresh object, so batch and frames show their defaults: one option leaves the others alone.
    CommandLine plain;
    ASSERT_EQ(parse({"--windowed"}, plain), COMMANDLINE_RUN);
    EXPECT_EQ(plain.fullscreen, 0);
    EXPECT_FALSE(plain.batch);
    EXPECT_EQ(plain.frames, 0);
}

// Start-up makes the executable's folder the working directory, so a
// relative name must be pinned to where the user was before that.
TEST(CommandLine, FileNamesResolveAgainstTheStartingDirectoryAndConsoleLinesDoNot)
{
    // The expected names are this folder, a slash and the name as typed. --frames is there because
    // --screenshot is refused without it.
    const std::string here = std::filesystem::current_path().string();
    CommandLine options;
    ASSERT_EQ(parse({"--settings", "my.settings", "--benchmark=flights/a.dem", "--frames", "2",
                     "--screenshot", "shot.png", "--exec", "demoplay b.dem"},
                    options),
              COMMANDLINE_RUN);
    EXPECT_EQ(options.settingsFile, here + "/my.settings");
    EXPECT_EQ(options.benchmarkFile, here + "/flights/a.dem");
    EXPECT_EQ(options.screenshotFile, here + "/shot.png");
    EXPECT_EQ(options.execLines, std::vector<std::string>{"demoplay b.dem"});
}

TEST(CommandLine, HelpAndVersionEndTheProgram)
{
    for (const char *word : {"-h", "--help", "--version"}) {
        CommandLine options;
        testing::internal::CaptureStdout();
        // The unknown --bogus stands after the word under test: the result is still an exit and
        // not an error, so reading has to stop at that word.
        EXPECT_EQ(parse({"--frames", "3", word, "--bogus"}, options), COMMANDLINE_EXIT) << word;
        const std::string out = testing::internal::GetCapturedStdout();
        if (std::string(word) == "--version") {
            EXPECT_EQ(out, std::string("lighting-demo ") + veltraVersion + "\n");
            continue;
        }
        EXPECT_NE(out.find("--fixed-step SECONDS"), std::string::npos) << out;
        // The newline inside the phrase is where the help text wraps, so rewording the text before
        // it can move the break and fail this check.
        EXPECT_NE(out.find("relative to the\ndirectory the program is started from"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("needs --frames"), std::string::npos) << out;
        for (const std::string &line : linesOf(out))
            EXPECT_LE(line.size(), 80u) << line;
    }
}

TEST(CommandLine, UsageErrorsAreOneLinePointingToHelp)
{
    const std::string folder = std::filesystem::temp_directory_path().string();
    // Covers unknown names, stray operands, values missing, out of range or not wholly numeric
    // ("10x"), and options that contradict or need each other. "nan" has its own case because C
    // number parsing accepts it. After "--", --windowed is an operand like "frames", and this
    // program takes none. The folder is a name that exists but can't be read as a file.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"frames"},
        {"--frames"},
        {"--frames", "0"},
        {"--frames", "-3"},
        {"--frames", "10x"},
        {"--fixed-step", "0"},
        {"--fixed-step", "nan"},
        {"--fixed-step", "abc"},
        {"--settings", ""},
        {"--batch=1"},
        {"--windowed", "--fullscreen"},
        {"--fullscreen", "--windowed"},
        {"--settings", folder},
        {"--screenshot", "shot.png"},
        {"--frames", "2", "--", "--windowed"},
        {"-x"},
    };
    for (const auto &words : bad) {
        CommandLine options;
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse(words, options), COMMANDLINE_ERROR) << words[0];
        const std::string err = testing::internal::GetCapturedStderr();
        // 15 is the length of "lighting-demo: ", 13 for the name and 2 for the colon and space.
        EXPECT_EQ(err.compare(0, 15, "lighting-demo: "), 0) << err;
        const std::string pointer = " (see lighting-demo --help)\n";
        // Must stop the test when it fails: with a shorter text the unsigned subtraction below
        // would wrap round and substr would throw.
        ASSERT_GE(err.size(), pointer.size()) << err;
        EXPECT_EQ(err.substr(err.size() - pointer.size()), pointer) << err;
        // The first newline being the last character means there is exactly one.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    }

    CommandLine options;
    // The loop checks only the shape of the messages; this checks that a folder is refused for
    // being one.
    testing::internal::CaptureStderr();
    parse({"--settings", folder}, options);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(folder + "': is a directory"),
              std::string::npos);
}

namespace {

// The order matters: the parser tests expect --alpha at index 0, --beta at 1 and --delta at 3. A
// null value name makes a switch. The long first text and the 34 columns of
// --gamma-with-a-long-name SOMETHING make the help tests wrap.
const OptionSpec manyOptions[] = {
    {"--alpha", "FILE",
     "the first option, whose help text is long enough to need more than "
     "one line of the eighty columns a terminal has"},
    {"--beta", nullptr, "a switch"},
    {"--gamma-with-a-long-name", "SOMETHING", "a long name"},
    {"--delta", "N", "a number"},
    {"--epsilon", "WxH", "a size"},
    {"--zeta", nullptr, "another switch"},
};

// One result of OptionParser::next. The value is copied, as the parser's pointer may lead into an
// argv that ends with steps(); index is checked only for options.
struct Step {
    OptionStep step;
    std::string value;
    size_t index;
};

// Calls next() until it reports the end, an error or an exit, and records that last step too, so
// back() tells how the parsing ended. What was printed to stderr goes to err.
std::vector<Step> steps(std::vector<std::string> words, std::string &err)
{
    words.insert(words.begin(), "tool");
    std::vector<char *> argv = argvOf(words);
    const ProgramSpec program = {"tool", "INPUT OUTPUT", "Does things.\n"};
    OptionParser parser(program, manyOptions, int(words.size()), argv.data());
    std::vector<Step> result;
    testing::internal::CaptureStderr();
    for (;;) {
        const OptionStep step = parser.next();
        // "(none)" keeps a switch, whose value is null, apart from "--delta=", whose value is the
        // empty string.
        result.push_back({step, parser.value ? parser.value : "(none)", parser.index});
        if (step == OPTIONS_END || step == OPTIONS_ERROR || step == OPTIONS_EXIT)
            break;
    }
    err = testing::internal::GetCapturedStderr();
    return result;
}

} // namespace

TEST(OptionParser, ReadsOptionsValuesAndOperandsInOrder)
{
    std::string err;
    // Nine words give eight steps: "a b" is used up as the value of --alpha, "--" gives no step of
    // its own, and the end adds one.
    const std::vector<Step> got =
        steps({"in.png", "--alpha", "a b", "--delta=", "--beta", "-", "--", "--zeta", "-h"}, err);
    ASSERT_EQ(got.size(), 8u) << err;
    EXPECT_EQ(got[7].step, OPTIONS_END);
    EXPECT_EQ(got[0].step, OPTIONS_OPERAND);
    EXPECT_EQ(got[0].value, "in.png");
    EXPECT_EQ(got[1].step, OPTIONS_OPTION);
    EXPECT_EQ(got[1].index, 0u);
    EXPECT_EQ(got[1].value, "a b");
    EXPECT_EQ(got[2].index, 3u) << "--delta= gives an empty value";
    EXPECT_EQ(got[2].value, "");
    EXPECT_EQ(got[3].index, 1u);
    EXPECT_EQ(got[3].value, "(none)");
    EXPECT_EQ(got[4].step, OPTIONS_OPERAND) << "a lone dash is an operand";
    EXPECT_EQ(got[4].value, "-");
    EXPECT_EQ(got[5].step, OPTIONS_OPERAND) << "after --, options are operands";
    EXPECT_EQ(got[5].value, "--zeta");
    EXPECT_EQ(got[6].value, "-h");
    EXPECT_TRUE(err.empty()) << err;
}

TEST(OptionParser, RefusesWhatTheTableDoesNotAllow)
{
    // "--alph" shows that a shortened name is not matched to --alpha. The message for a missing
    // value quotes the value's name from the table, here N.
    const struct {
        std::vector<std::string> words;
        const char *message;
    } cases[] = {
        {{"--omega"}, "tool: unknown option '--omega' (see tool --help)\n"},
        {{"--alph"}, "tool: unknown option '--alph' (see tool --help)\n"},
        {{"--beta=1"}, "tool: option '--beta' takes no value (see tool --help)\n"},
        {{"--delta"}, "tool: option '--delta' needs a value (N) (see tool --help)\n"},
    };
    for (const auto &c : cases) {
        std::string err;
        const std::vector<Step> got = steps(c.words, err);
        EXPECT_EQ(got.back().step, OPTIONS_ERROR) << c.words[0];
        EXPECT_EQ(err, c.message);
    }
}

// The help text printHelp gives for the options.
std::string helpOf(const OptionTable &options)
{
    std::vector<std::string> words = {"tool"};
    std::vector<char *> argv = argvOf(words);
    const ProgramSpec program = {"tool", "INPUT OUTPUT", "Does things.\n"};
    // A count of 1 leaves no words to parse; the parser is made only for its table and printHelp.
    OptionParser parser(program, options, 1, argv.data());
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    parser.printHelp(out);
    // The stream sets text and size when it is flushed or closed, so they are read only after
    // this. The buffer is then the caller's to free, hence the copy first.
    fclose(out);
    const std::string help(text, size);
    free(text);
    return help;
}

TEST(OptionParser, UsageLineWrapsAtEightyColumnsKeepingEachOptionWhole)
{
    const std::string help = helpOf(manyOptions);
    const std::vector<std::string> lines = linesOf(help);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].compare(0, 11, "Usage: tool"), 0) << help;
    // "Usage: tool " is 12 columns wide, so continuation lines are indented by 12 and their first
    // item's bracket is at index 12.
    EXPECT_EQ(lines[1].compare(0, 12, "            "), 0) << "continuation under the first item";
    EXPECT_EQ(lines[1][12], '[') << help;
    for (const std::string &line : lines)
        EXPECT_LE(line.size(), 80u) << line;
    EXPECT_NE(help.find("[--gamma-with-a-long-name SOMETHING]"), std::string::npos) << help;
    EXPECT_NE(help.find("INPUT OUTPUT\n"), std::string::npos) << help;
    EXPECT_NE(help.find("\nDoes things.\n"), std::string::npos) << help;
    EXPECT_NE(help.find("  -h, --help"), std::string::npos) << help;
    EXPECT_NE(help.find("  --version"), std::string::npos) << help;
}

namespace {

// An application's own options, as a program on the framework declares them.
struct QuadOptions {
    std::string picture;
    bool mirrored = false;
};

// Each row joins an option's description to a function that stores its value. The function returns
// null to accept, or the reason that ends up in the usage error, such as "no file name".
const OptionRow<QuadOptions> quadRows[] = {
    {{"--picture", "FILE", "the picture to show"},
     [](QuadOptions &o, const char *a) { return readFileNameOption(a, o.picture); }},
    {{"--mirrored", nullptr, "show it mirrored"},
     [](QuadOptions &o, const char *) -> const char * {
         o.mirrored = true;
         return nullptr;
     }},
};

// Only the chosen stream is captured; output to the other one goes through as usual.
std::string captured(bool toStdout, const std::function<void()> &run)
{
    toStdout ? testing::internal::CaptureStdout() : testing::internal::CaptureStderr();
    run();
    return toStdout ? testing::internal::GetCapturedStdout()
                    : testing::internal::GetCapturedStderr();
}

} // namespace

// A program's own rows join the framework's: read in any order with them,
// listed in one help, refused values reported under the program's name.
TEST(CommandLine, ApplicationRowsJoinTheFrameworksTable)
{
    const ProgramDescription quad = describe("textured-quad", "Shows a picture file.", "2.5");
    QuadOptions mine;
    // Ties the rows to mine, which the parsing then writes to, so mine must outlive extra.
    const ApplicationOptions extra(quadRows, mine);
    CommandLine options;
    ASSERT_EQ(parse({"--mirrored", "--frames", "3", "--picture=/tmp/p.png"}, options, quad, extra),
              COMMANDLINE_RUN);
    EXPECT_TRUE(mine.mirrored);
    EXPECT_EQ(mine.picture, "/tmp/p.png");
    EXPECT_EQ(options.frames, 3);

    const std::string help = captured(true, [&] { parse({"--help"}, options, quad, extra); });
    EXPECT_EQ(help.compare(0, 21, "Usage: textured-quad "), 0) << help;
    EXPECT_NE(help.find("\nShows a picture file. File names given"), std::string::npos) << help;
    EXPECT_NE(help.find("  --picture FILE"), std::string::npos) << help;
    // The framework's rows come first. A missing --picture would pass here, since npos is the
    // largest value, so the check before this one is needed.
    EXPECT_LT(help.find("  --screenshot FILE"), help.find("  --picture FILE")) << help;
    EXPECT_EQ(help.find("--map"), std::string::npos) << help;
    EXPECT_EQ(captured(true, [&] { parse({"--version"}, options, quad, extra); }),
              "textured-quad 2.5\n");
    EXPECT_EQ(captured(false,
                       [&] {
                           parse({"--picture", ""}, options, quad, extra);
                       }),
              "textured-quad: --picture '': no file name (see textured-quad --help)\n");
}

// What one program accepts another does not: the demo's options are no
// framework options.
TEST(CommandLine, AnOptionOfNoTableIsAUsageError)
{
    const ProgramDescription quad = describe("textured-quad", "Shows a picture file.");
    // --mirrored is accepted in the test above only because extra is passed there; here the same
    // program name comes without it.
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"--map", "a.t3d"}, {"--lights", "map"}, {"--mirrored"}}) {
        CommandLine options;
        const std::string err = captured(
            false, [&] { EXPECT_EQ(parse(words, options, quad), COMMANDLINE_ERROR) << words[0]; });
        EXPECT_EQ(err,
                  "textured-quad: unknown option '" + words[0] + "' (see textured-quad --help)\n");
    }
}

TEST(ProgramDescription, EmptyFieldsTakeTheirDefaults)
{
    ProgramDescription bare;
    // The name comes from the last part of the path, and the title, folder and screenshot prefix
    // then follow from the name.
    const ProgramDescription filled = completeDescription(bare, "/usr/games/my-demo");
    EXPECT_EQ(filled.name, "my-demo");
    EXPECT_EQ(filled.title, "my-demo");
    EXPECT_EQ(filled.version, veltraVersion);
    EXPECT_EQ(filled.folder, "my-demo");
    EXPECT_EQ(filled.screenshotPrefix, "my-demo-");
    EXPECT_EQ(aboutText(filled), std::string("my-demo\n\nVersion ") + veltraVersion);

    // Starts from the filled description, so the name is already set and the path "ignored" has no
    // effect. The purpose gets its own paragraph between title and version, which is left out when
    // empty, as above.
    ProgramDescription own = filled;
    own.title = "My demo";
    own.purpose = "Spins.";
    EXPECT_EQ(aboutText(completeDescription(own, "ignored")),
              std::string("My demo\n\nSpins.\n\nVersion ") + veltraVersion);
    // An about text replaces both title and purpose; the version still follows.
    own.about = "Written by me.";
    EXPECT_EQ(aboutText(own), std::string("Written by me.\n\nVersion ") + veltraVersion);
}

// Every help text starts in one column: two past the widest option, at
// most 24 wide, and an option too wide for it has its text on the next
// line. Wrapped lines of a text start in that column too.
TEST(OptionParser, HelpTextsStartInOneColumn)
{
    // The column is a 2-space indent, the widest option and 2 more spaces. Here the widest is "-h,
    // --help" with 10, giving 14; a width of 24 gives 28, and 25 stays at 28 because of the limit.
    const OptionSpec shortOnes[] = {{"--a", "N", "a number"}, {"--bb", nullptr, "a switch"}};
    const OptionSpec widest24[] = {{"--exactly-twenty-four", "NN", "fits its column"},
                                   {"--b", nullptr, "a switch"}};
    const OptionSpec widest25[] = {{"--exactly-twenty-five", "NNN", "one past the column"},
                                   {"--b", nullptr, "a switch"}};
    const struct {
        const char *what;
        OptionTable options;
        size_t column;
        std::vector<std::string> alone; // options whose text is on the next line
    } cases[] = {
        {"options no wider than '-h, --help'", shortOnes, 14, {}},
        {"the widest option 24 wide", widest24, 28, {}},
        {"the widest option 25 wide", widest25, 28, {"--exactly-twenty-five NNN"}},
        {"a long option, a wrapped text", manyOptions, 28, {"--gamma-with-a-long-name SOMETHING"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string help = helpOf(c.options);
        const std::vector<std::string> lines = linesOf(help);
        auto first = std::find(lines.begin(), lines.end(), "Options:");
        ASSERT_NE(first, lines.end()) << help;
        std::vector<std::string> alone;
        size_t rows = 0;
        // Treats what follows "Options:" as rows or continuation lines down to the end, so text
        // added after the options would fail here.
        for (auto line = first + 1; line != lines.end(); ++line) {
            // An option row: the option, then two or more spaces before its text.
            size_t text = line->find_first_not_of(' ');
            if (text == 2) {
                rows++;
                // Searching from index 2 skips the indent. The single spaces inside "-h, --help"
                // or "--a N" don't match, so the first double space ends the option.
                const size_t end = line->find("  ", 2);
                if (end == std::string::npos) {
                    // No gap means the option stands alone; its text is on the next line, which is
                    // checked as a continuation line.
                    alone.push_back(line->substr(2));
                    continue;
                }
                text = line->find_first_not_of(' ', end);
            }
            EXPECT_EQ(c.column, text) << "'" << *line << "'\n" << help;
        }
        // The 2 are the rows for help and version, which the parser adds to the table's own.
        EXPECT_EQ(c.options.size() + 2, rows) << help;
        EXPECT_EQ(c.alone, alone) << help;
    }
}
