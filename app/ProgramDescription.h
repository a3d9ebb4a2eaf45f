// ProgramDescription: who a program on the framework is. One value, set in
// the application's constructor, gives the name and words everything else
// shows: --help and --version, the window title, the About box, messages on
// standard error, the folders of the settings and of the outputs, and the
// names of numbered screenshots.
#pragma once

#include <string>

struct ProgramDescription {
    // The program's name as a shell knows it ("textured-quad"): the usage
    // and version lines, the prefix of its messages. Empty: the name it was
    // started under (argv[0] without its folder).
    std::string name;
    // The main window's title and the About box's first line. Empty: name.
    std::string title;
    // What --version and the About box report. Empty: the framework's.
    std::string version;
    // One sentence on what the program does ("Shows a picture file."): the
    // start of --help and, without about, the About box's text.
    std::string purpose;
    // The About box's text above its version line. Empty: title, then purpose.
    std::string about;
    // The folder under $XDG_CONFIG_HOME holding the settings file, and under
    // $XDG_STATE_HOME holding the outputs. Empty: name.
    std::string folder;
    // Numbered screenshots (F9) are PREFIX00.png to PREFIX99.png. Empty:
    // name followed by a dash ("textured-quad-00.png").
    std::string screenshotPrefix;
};

// The description with every empty field given its documented default;
// argv0 is the program's argv[0] (may be null).
ProgramDescription completeDescription(const ProgramDescription &description, const char *argv0);

// The About box's text: about (or title and purpose), then the version.
std::string aboutText(const ProgramDescription &description);
