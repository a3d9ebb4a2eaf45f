// Command-line parsing: the shared option parser under the table of the
// demo's options. File names given as option values are made absolute here,
// against the directory the program was started from, because start-up
// then makes the executable's folder the working directory.
#include "app/CommandLine.h"

#include "app/FrameworkApp.h"
#include "core/Options.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

struct CommandLineOption {
    OptionSpec spec;
    // Stores the option's value; returns why it is refused, or null.
    const char *(*apply)(CommandLine &options, const char *argument);
};

const char *readCount(const char *text, long &value)
{
    char *end = nullptr;
    errno = 0;
    const long number = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || number <= 0)
        return "not a whole number above 0";
    value = number;
    return nullptr;
}

const char *readSeconds(const char *text, float &value)
{
    char *end = nullptr;
    errno = 0;
    const double number = strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(number) || number <= 0.0 ||
        number > 3600.0)
        return "not a number of seconds above 0 and up to 3600";
    value = static_cast<float>(number);
    return nullptr;
}

// A file name as the user meant it: relative to the directory the program
// was started from.
const char *readFileName(const char *text, std::string &path)
{
    if (*text == '\0')
        return "no file name";
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(text, error);
    if (error)
        return "cannot tell the directory the program was started from";
    path = absolute.string();
    return nullptr;
}

const CommandLineOption optionTable[] = {
    {{"--settings", "FILE", "keep the settings in FILE"},
     [](CommandLine &o, const char *a) -> const char * {
         if (const char *why = readFileName(a, o.settingsFile))
             return why;
         std::error_code error;
         return std::filesystem::is_directory(o.settingsFile, error) ? "is a directory" : nullptr;
     }},
    {{"--batch", nullptr, "show no message boxes (their text still goes to standard error)"},
     [](CommandLine &o, const char *) -> const char * { o.batch = true; return nullptr; }},
    {{"--frames", "N", "close the main window after N frames"},
     [](CommandLine &o, const char *a) { return readCount(a, o.frames); }},
    {{"--fixed-step", "SECONDS", "take every frame as lasting SECONDS (reproducible runs)"},
     [](CommandLine &o, const char *a) { return readSeconds(a, o.fixedStep); }},
    {{"--windowed", nullptr, "start windowed, whatever the settings say"},
     [](CommandLine &o, const char *) -> const char * {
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
     [](CommandLine &o, const char *a) { return readFileName(a, o.benchmarkFile); }},
    {{"--screenshot", "FILE", "save the last frame to FILE as a picture; needs --frames"},
     [](CommandLine &o, const char *a) { return readFileName(a, o.screenshotFile); }},
    {{"--map", "FILE", "show the level of the T3D map FILE instead of the bundled map.t3d"},
     [](CommandLine &o, const char *a) { return readFileName(a, o.mapFile); }},
    {{"--lights", "map", "put the two lights where the map's two brightest Light actors are"},
     [](CommandLine &o, const char *a) -> const char * {
         if (std::string(a) != "map")
             return "the only choice is 'map'";
         o.lights = a;
         return nullptr;
     }},
    {{"--csg", "on|off",
      "build the --map level with or without the editor's CSG (default: with it when the map "
      "holds a subtracting brush)"},
     [](CommandLine &o, const char *a) -> const char * {
         if (std::string(a) != "on" && std::string(a) != "off")
             return "the choices are 'on' and 'off'";
         o.csg = a;
         return nullptr;
     }},
};

const char *const description =
    "Runs the lighting demo. File names given to options (FILE) are relative to the\n"
    "directory the program is started from; console lines, typed or given with\n"
    "--exec, are relative to the working directory: the data folder.\n";

} // namespace

CommandLineResult parseCommandLine(int argc, char **argv, CommandLine &options)
{
    const ProgramSpec program = {"lighting-demo", nullptr, description};
    OptionParser parser(program, optionTable, argc, argv);
    for (OptionStep step; (step = parser.next()) != OPTIONS_END;) {
        if (step == OPTIONS_EXIT)
            return COMMANDLINE_EXIT;
        if (step == OPTIONS_ERROR)
            return COMMANDLINE_ERROR;
        if (step == OPTIONS_OPERAND) {
            parser.usageError("unexpected argument '%s'", parser.value);
            return COMMANDLINE_ERROR;
        }
        const CommandLineOption &option = optionTable[parser.index];
        if (const char *why = option.apply(options, parser.value ? parser.value : "")) {
            if (parser.value)
                parser.usageError("%s '%s': %s", option.spec.name, parser.value, why);
            else
                parser.usageError("%s: %s", option.spec.name, why);
            return COMMANDLINE_ERROR;
        }
    }
    // Without a frame count there is no last frame to save: a window closed
    // by the user has no complete frame left to read back.
    if (!options.screenshotFile.empty() && options.frames == 0) {
        parser.usageError("--screenshot needs --frames N, the number of the frame to save");
        return COMMANDLINE_ERROR;
    }
    return COMMANDLINE_RUN;
}

int runFramework(FrameworkApp &app, int argc, char **argv)
{
    CommandLine options;
    switch (parseCommandLine(argc, argv, options)) {
    case COMMANDLINE_EXIT: return 0;
    case COMMANDLINE_ERROR: return 2;
    case COMMANDLINE_RUN: break;
    }
    if (!options.settingsFile.empty())
        platform::setSettingsPath(options.settingsFile);
    platform::setBatchMode(options.batch);
    app.options = options;
    const int status = platform::runApplication(app);
    return status != 0 ? status : app.commandLineStatus;
}
