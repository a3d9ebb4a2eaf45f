// The program's command-line options. Each option is one row of the table in
// CommandLine.cpp (name, argument, help text, how it sets CommandLine), so a
// new option is a new field here and a new row there. File names are kept
// absolute, resolved against the directory the program was started from.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    std::string settingsFile; // --settings FILE; empty: the default store
    bool batch = false;       // --batch: message boxes only go to standard error
    long frames = 0;          // --frames N: close the main window after N frames; 0: no limit
    float fixedStep = 0.0f;   // --fixed-step SECONDS: every frame time; 0: measured
    int fullscreen = -1;      // --windowed 0, --fullscreen 1; -1: as stored
    std::vector<std::string> execLines; // --exec LINE, repeatable: console lines run at start
    std::string benchmarkFile; // --benchmark FILE: play the demo once, report, exit
    std::string screenshotFile; // --screenshot FILE: save the last frame (with --frames)
    std::string mapFile;        // --map FILE: the level to show; empty: the bundled map.t3d
    std::string lights;         // --lights map: the map's two brightest lights stand still
    std::string csg;            // --csg on|off: build a user's level with or without CSG; empty: by the map
};

enum CommandLineResult {
    COMMANDLINE_RUN,   // start the program with the options
    COMMANDLINE_EXIT,  // --help or --version was answered: exit with status 0
    COMMANDLINE_ERROR, // a usage error was reported: exit with status 2
};

// Reads argv[1..argc-1] into options. Help and version texts go to standard
// output, usage errors (one line) to standard error. Call it before the
// working directory changes: relative file names are made absolute here.
CommandLineResult parseCommandLine(int argc, char **argv, CommandLine &options);

class FrameworkApp;
// What the demo's main does: parses the options, applies those that concern
// the platform (settings file, batch mode), hands the rest to the
// application and runs it. Returns the process exit status.
int runFramework(FrameworkApp &app, int argc, char **argv);
