// Command-line parsing: the shared option parser under the framework's
// table of options and the application's own. File names given as option
// values are made absolute here, against the directory the program was
// started from, because start-up then makes the executable's folder the
// working directory.
#include "app/CommandLine.h"

#include "app/FrameworkApp.h"
#include "core/Options.h"
#include "platform/DataPaths.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// Turns argv into a filled CommandLine and runs the application with it. The framework's rows and
// the application's are joined into one list for OptionParser, and the index it reports picks the
// row whose apply function checks the argument and stores it, or returns the text of a refusal.
// The first refusal ends the parse as a usage error, so options may be partly filled by then.
// runFramework drives the sequence: complete the description, parse, pass the platform its
// settings, hand over the options, run.
const char *readCount(const char *text, long &value)
{
    char *end = nullptr;
    // strtol reports overflow through errno and does not clear it on success, so a value left by
    // an earlier call would refuse a good number.
    errno = 0;
    const long number = strtol(text, &end, 10);
    // end == text catches input without digits, such as "abc", and *end catches a tail, as in
    // "12x". Refusing 0 lets a stored count of 0 mean that the option was not given, which
    // parseCommandLine relies on.
    if (errno != 0 || end == text || *end != '\0' || number <= 0)
        return "not a whole number above 0";
    value = number;
    return nullptr;
}

// Leaves value untouched on a refusal and returns text that the usage error shows after the
// option's name.
const char *readSeconds(const char *text, float &value)
{
    char *end = nullptr;
    errno = 0;
    const double number = strtod(text, &end);
    // The isfinite test is needed for "nan": both range comparisons are false for it, so they
    // alone would let it through.
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(number) || number <= 0.0 ||
        number > 3600.0)
        return "not a number of seconds above 0 and up to 3600";
    value = static_cast<float>(number);
    return nullptr;
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// OptionRow; a row can reach its state through o alone.
const OptionRow<CommandLine> frameworkOptions[] = {
    {{"--settings", "FILE", "keep the settings in FILE"},
     [](CommandLine &o, const char *a) -> const char * {
         if (const char *why = readFileNameOption(a, o.settingsFile))
             return why;
         // The overload with an error code does not throw. A file that does not exist yet gives
         // false and is accepted.
         std::error_code error;
         return std::filesystem::is_directory(o.settingsFile, error) ? "is a directory" : nullptr;
     }},
    {{"--batch", nullptr, "show no message boxes (their text still goes to standard error)"},
     [](CommandLine &o, const char *) -> const char * {
         o.batch = true;
         return nullptr;
     }},
    {{"--frames", "N", "close the main window after N frames"},
     [](CommandLine &o, const char *a) { return readCount(a, o.frames); }},
    {{"--fixed-step", "SECONDS", "take every frame as lasting SECONDS (reproducible runs)"},
     [](CommandLine &o, const char *a) { return readSeconds(a, o.fixedStep); }},
    {{"--windowed", nullptr, "start windowed, whatever the settings say"},
     [](CommandLine &o, const char *) -> const char * {
         // fullscreen starts at -1, so 1 here means --fullscreen came earlier. The next row tests
         // the reverse, which catches the pair in either order, while repeating the same switch is
         // harmless.
         if (o.fullscreen == 1)
             return "cannot go with --fullscreen";
         o.fullscreen = 0;
         return nullptr;
     }},
    {{"--fullscreen", nullptr, "start fullscreen, whatever the settings say"},
     [](CommandLine &o, const char *) -> const char * {
         if (o.fullscreen == 0)
             return "cannot go with --windowed";
         o.fullscreen = 1;
         return nullptr;
     }},
    {{"--exec", "LINE",
      "run LINE in the console once the scene has loaded (repeatable); file names in "
      "it are relative to the working directory, as in typed lines"},
     [](CommandLine &o, const char *a) -> const char * {
         o.execLines.push_back(a);
         return nullptr;
     }},
    {{"--benchmark", "FILE", "play the demo FILE once with vsync off, print frame times, exit"},
     [](CommandLine &o, const char *a) { return readFileNameOption(a, o.benchmarkFile); }},
    {{"--screenshot", "FILE", "save the last frame to FILE as a picture; needs --frames"},
     [](CommandLine &o, const char *a) { return readFileNameOption(a, o.screenshotFile); }},
};

// Follows the program's purpose in --help.
const char *const fileNamesNote =
    "File names given to options (FILE) are relative to the directory the program is "
    "started from; console lines, typed or given with --exec, are relative to the working "
    "directory: the data folder.";

} // namespace

const char *readFileNameOption(const char *text, std::string &path)
{
    // Refusing an empty name lets an empty string in CommandLine stand for an option that was not
    // given.
    if (*text == '\0')
        return "no file name";
    std::error_code error;
    // This only composes a path, and the file need not exist: "demos/a" given in /home/u becomes
    // "/home/u/demos/a".
    const std::filesystem::path absolute = std::filesystem::absolute(text, error);
    if (error)
        return "cannot tell the directory the program was started from";
    path = absolute.string();
    return nullptr;
}

CommandLineResult parseCommandLine(int argc, char **argv, CommandLine &options,
                                   const ProgramDescription &program,
                                   const ApplicationOptions &extra)
{
    const std::string purpose = program.purpose.empty() ? std::string() : program.purpose + " ";
    const std::string description = wrapText((purpose + fileNamesNote).c_str());
    // spec is built from pointers into program's strings and description, so the wrapped text has
    // a named local that lives as long as the parser.
    ProgramSpec spec = {program.name.c_str(), nullptr, description.c_str()};
    spec.version = program.version.c_str();
    // One table for the parser and the help: the framework's rows, then the
    // application's.
    const size_t frameworkCount = sizeof frameworkOptions / sizeof frameworkOptions[0];
    // Only the spec halves are copied. The apply functions stay in their own tables and are found
    // again by index, so the order of rows here must match those tables.
    std::vector<OptionSpec> rows;
    for (const OptionRow<CommandLine> &row : frameworkOptions)
        rows.push_back(row.spec);
    for (size_t i = 0; i < extra.specs().size(); ++i)
        rows.push_back(extra.specs()[i]);
    // rows is complete before its data pointer is handed over; a later push_back could move the
    // storage.
    OptionParser parser(spec, OptionTable(rows.data(), rows.size()), argc, argv);
    for (OptionStep step; (step = parser.next()) != OPTIONS_END;) {
        if (step == OPTIONS_EXIT)
            return COMMANDLINE_EXIT;
        if (step == OPTIONS_ERROR)
            return COMMANDLINE_ERROR;
        if (step == OPTIONS_OPERAND) {
            parser.usageError("unexpected argument '%s'", parser.value);
            return COMMANDLINE_ERROR;
        }
        // A null value means the option came without an argument. Apply functions get "" instead
        // and need no null test.
        const char *argument = parser.value ? parser.value : "";
        // With nine framework rows, index 8 is --screenshot and index 9 becomes row 0 of the
        // application's table.
        const char *why = parser.index < frameworkCount
                              ? frameworkOptions[parser.index].apply(options, argument)
                              : extra.apply(parser.index - frameworkCount, argument);
        if (why) {
            const char *name = rows[parser.index].name;
            // The two forms read, for example, "--frames '0': not a whole number above 0" and
            // "--windowed: cannot go with --fullscreen".
            if (parser.value)
                parser.usageError("%s '%s': %s", name, parser.value, why);
            else
                parser.usageError("%s: %s", name, why);
            return COMMANDLINE_ERROR;
        }
    }
    // Without a frame count there is no last frame to save: a window closed
    // by the user has no complete frame left to read back.
    if (!options.screenshotFile.empty() && options.frames == 0) {
        // Tested after the loop, so --frames may stand before or after --screenshot.
        parser.usageError("--screenshot needs --frames N, the number of the frame to save");
        return COMMANDLINE_ERROR;
    }
    return COMMANDLINE_RUN;
}

int runFramework(FrameworkApp &app, int argc, char **argv)
{
    app.program = completeDescription(app.program, argc > 0 ? argv[0] : nullptr);
    CommandLine options;
    switch (parseCommandLine(argc, argv, options, app.program, app.commandLineOptions())) {
    case COMMANDLINE_EXIT: return 0;
    case COMMANDLINE_ERROR: return 2;
    case COMMANDLINE_RUN: break;
    }
    platform::setProgramFolderName(app.program.folder);
    if (!options.settingsFile.empty())
        platform::setSettingsPath(options.settingsFile);
    platform::setBatchMode(options.batch);
    // Handed over only after a successful parse and before the run, since runCommandLineRequests
    // reads the lines and the benchmark file from here.
    app.options = options;
    const int status = platform::runApplication(app);
    // A failure of the run itself takes precedence; otherwise a status set along the way, such as
    // 1 for a benchmark whose demo did not load, becomes the exit status.
    return status != 0 ? status : app.commandLineStatus;
}
