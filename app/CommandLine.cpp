// Command-line parsing: a table of options, "--name VALUE" or "--name=VALUE".
#include "app/CommandLine.h"

#include "app/FrameworkApp.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef VELTRA_VERSION
#define VELTRA_VERSION "0"
#endif

namespace {

struct CommandLineOption {
    const char *name;
    const char *argument; // shown in the help; null for an option without one
    const char *help;
    // Stores the option; false when its argument is malformed.
    bool (*apply)(CommandLine &options, const char *argument);
};

bool readCount(const char *text, long &value)
{
    char *end = nullptr;
    errno = 0;
    const long number = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || number <= 0)
        return false;
    value = number;
    return true;
}

bool readSeconds(const char *text, float &value)
{
    char *end = nullptr;
    errno = 0;
    const double number = strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(number) || number <= 0.0 ||
        number > 3600.0)
        return false;
    value = static_cast<float>(number);
    return true;
}

const CommandLineOption optionTable[] = {
    {"--help", nullptr, "show this help and exit", nullptr},
    {"--version", nullptr, "show the version and exit", nullptr},
    {"--settings", "FILE", "keep the settings in FILE",
     [](CommandLine &o, const char *a) { o.settingsFile = a; return *a != '\0'; }},
    {"--batch", nullptr, "show no message boxes (their text still goes to standard error)",
     [](CommandLine &o, const char *) { o.batch = true; return true; }},
    {"--frames", "N", "close the main window after N frames",
     [](CommandLine &o, const char *a) { return readCount(a, o.frames); }},
    {"--fixed-step", "SECONDS", "take every frame as lasting SECONDS (reproducible runs)",
     [](CommandLine &o, const char *a) { return readSeconds(a, o.fixedStep); }},
    {"--windowed", nullptr, "start windowed, whatever the settings say",
     [](CommandLine &o, const char *) { o.fullscreen = 0; return true; }},
    {"--fullscreen", nullptr, "start fullscreen, whatever the settings say",
     [](CommandLine &o, const char *) { o.fullscreen = 1; return true; }},
    {"--exec", "LINE", "run LINE in the console once the scene has loaded (repeatable)",
     [](CommandLine &o, const char *a) { o.execLines.push_back(a); return true; }},
    {"--benchmark", "FILE", "play the demo FILE once with vsync off, print frame times, exit",
     [](CommandLine &o, const char *a) { o.benchmarkFile = a; return *a != '\0'; }},
    {"--screenshot", "FILE", "save the last frame to FILE as a picture (with --frames)",
     [](CommandLine &o, const char *a) { o.screenshotFile = a; return *a != '\0'; }},
};

const char *programName(char **argv)
{
    const char *name = argv && argv[0] ? argv[0] : "lighting-demo";
    const char *slash = strrchr(name, '/');
    return slash ? slash + 1 : name;
}

void printUsage(FILE *out, const char *program)
{
    fprintf(out, "Usage: %s", program);
    for (const CommandLineOption &option : optionTable) {
        if (option.argument)
            fprintf(out, " [%s %s]", option.name, option.argument);
        else
            fprintf(out, " [%s]", option.name);
    }
    fprintf(out, "\n");
}

void printHelp(const char *program)
{
    printUsage(stdout, program);
    printf("\nOptions:\n");
    for (const CommandLineOption &option : optionTable) {
        char left[64];
        snprintf(left, sizeof left, "%s%s%s", option.name, option.argument ? " " : "",
                 option.argument ? option.argument : "");
        printf("  %-22s %s\n", left, option.help);
    }
}

CommandLineResult usageError(const char *program, const char *format, const char *detail)
{
    fprintf(stderr, "%s: ", program);
    fprintf(stderr, format, detail);
    fprintf(stderr, "\n");
    printUsage(stderr, program);
    return COMMANDLINE_ERROR;
}

} // namespace

CommandLineResult parseCommandLine(int argc, char **argv, CommandLine &options)
{
    const char *program = programName(argv);
    bool windowed = false, fullscreen = false;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        std::string inlineValue;
        bool hasInlineValue = false;
        const size_t equals = word.find('=');
        if (word.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            inlineValue = word.substr(equals + 1);
            word = word.substr(0, equals);
            hasInlineValue = true;
        }
        const CommandLineOption *option = nullptr;
        for (const CommandLineOption &candidate : optionTable)
            if (word == candidate.name)
                option = &candidate;
        if (!option)
            return usageError(program, "unknown option '%s'", argv[i]);

        if (word == "--help") {
            printHelp(program);
            return COMMANDLINE_EXIT;
        }
        if (word == "--version") {
            printf("%s %s\n", program, VELTRA_VERSION);
            return COMMANDLINE_EXIT;
        }
        const char *argument = "";
        if (option->argument) {
            if (hasInlineValue) {
                argument = inlineValue.c_str();
            } else if (i + 1 < argc) {
                argument = argv[++i];
            } else {
                return usageError(program, "option '%s' needs a value", option->name);
            }
        } else if (hasInlineValue) {
            return usageError(program, "option '%s' takes no value", option->name);
        }
        if (!option->apply(options, argument))
            return usageError(program, "bad value for %s", option->name);
        windowed = windowed || word == "--windowed";
        fullscreen = fullscreen || word == "--fullscreen";
    }
    if (windowed && fullscreen)
        return usageError(program, "%s", "--windowed and --fullscreen exclude each other");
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
