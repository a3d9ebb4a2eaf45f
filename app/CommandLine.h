// The command line of a program on the framework: the framework's own
// options (CommandLine, one row each in CommandLine.cpp) and the rows an
// application adds of its own (ApplicationOptions), read by one parser, so
// --help lists exactly what the program accepts and anything else is a
// usage error. File names are kept absolute, resolved against the directory
// the program was started from.
#pragma once

#include "app/ProgramDescription.h"
#include "core/Options.h"

#include <cstddef>
#include <string>
#include <vector>

// The framework's own options as parseCommandLine read them; an application's
// own options fill its own struct through commandLineOptions.
struct CommandLine {
    std::string settingsFile; // --settings FILE; empty: the default store
    bool batch = false;       // --batch: message boxes only go to standard error
    long frames = 0;          // --frames N: close the main window after N frames; 0: no limit
    float fixedStep = 0.0f;   // --fixed-step SECONDS: every frame time; 0: measured
    int fullscreen = -1;      // --windowed 0, --fullscreen 1; -1: as stored
    std::vector<std::string> execLines; // --exec LINE, repeatable: console lines run at start
    std::string benchmarkFile;          // --benchmark FILE: play the demo once, report, exit
    std::string screenshotFile;         // --screenshot FILE: save the last frame (with --frames)
};

// One option row: what the help shows, and how the option's value is stored
// into an Options struct. apply returns why the value is refused, or null.
template <typename Options>
struct OptionRow {
    OptionSpec spec;
    const char *(*apply)(Options &options, const char *argument);
};

// An application's own options: a table of OptionRow<Options> and the
// Options struct its rows fill, e.g.
//   const OptionRow<MyOptions> myRows[] = {{{"--size", "N", "..."}, applySize}};
//   ApplicationOptions commandLineOptions() override { return {myRows, mine}; }
// Both must outlive the parse (a table at namespace scope, a member).
class ApplicationOptions {
public:
    ApplicationOptions() = default;
    template <typename Options, size_t N>
    ApplicationOptions(const OptionRow<Options> (&rows)[N], Options &target)
        : table(rows), rows(rows), target(&target), applyRow(&applyRowOf<Options>)
    {
    }

    const OptionTable &specs() const { return table; }
    // Stores the value of the option in row index; returns why it is refused, or null.
    const char *apply(size_t index, const char *argument) const
    {
        return applyRow(rows, target, index, argument);
    }

private:
    template <typename Options>
    static const char *applyRowOf(const void *rows, void *target, size_t index,
                                  const char *argument)
    {
        return static_cast<const OptionRow<Options> *>(rows)[index].apply(
            *static_cast<Options *>(target), argument);
    }

    OptionTable table;
    const void *rows = nullptr;
    void *target = nullptr;
    const char *(*applyRow)(const void *, void *, size_t, const char *) = nullptr;
};

// For option rows: a file name as the user meant it, relative to the
// directory the program was started from, stored absolute in path. Returns
// why it is refused (an empty name), or null.
const char *readFileNameOption(const char *text, std::string &path);

enum CommandLineResult {
    COMMANDLINE_RUN,   // start the program with the options
    COMMANDLINE_EXIT,  // --help or --version was answered: exit with status 0
    COMMANDLINE_ERROR, // a usage error was reported: exit with status 2
};

// Reads argv[1..argc-1] into options (the framework's) and through extra
// (the application's). Help and version texts, made from program (complete:
// see completeDescription) and both tables, go to standard output, usage
// errors (one line) to standard error. Call it before the working directory
// changes: relative file names are made absolute here.
CommandLineResult parseCommandLine(int argc, char **argv, CommandLine &options,
                                   const ProgramDescription &program,
                                   const ApplicationOptions &extra = ApplicationOptions());

class FrameworkApp;
// What a program's main does: completes the application's description,
// parses the options, applies those that concern the platform (settings
// file and folders, batch mode), hands the rest to the application and runs
// it. Returns the process exit status.
int runFramework(FrameworkApp &app, int argc, char **argv);
