// Where the program reads its data and writes its outputs. In the build tree
// the data sit beside the executable and outputs go there too; installed,
// the data are PREFIX/share/veltra/data (found from the executable's folder,
// so a moved prefix works) and outputs go to the user's state folder,
// because nothing may be written under the prefix.
#pragma once

#include <string>

namespace platform {

// The installed data folder's path relative to the programs' folder
// (normally "../share/veltra/data"), fixed when the project is configured.
extern const char *const installedDataFromPrograms;

// The data folder of an executable in exeFolder: exeFolder itself when it
// holds the file marker (the build tree), else exeFolder/installedRelative
// when that holds it (an installed prefix), else exeFolder. Without a
// marker (null or empty), exeFolder. installed tells which one was chosen.
std::string findDataFolder(const std::string &exeFolder, const char *marker,
                           const std::string &installedRelative, bool &installed);

// The name of the program's own folders: $XDG_CONFIG_HOME/NAME holds its
// settings, $XDG_STATE_HOME/NAME its outputs. "veltra" until set (start-up
// sets it from the program's description).
void setProgramFolderName(const std::string &name);
const std::string &programFolderName();

// $XDG_STATE_HOME/NAME (an absolute XDG_STATE_HOME only, as the XDG base
// directory rules say), else $HOME/.local/state/NAME; empty when neither
// variable is usable. NAME is programFolderName().
std::string stateFolder();

// Start-up: makes the data folder (findDataFolder for the running
// executable) the working directory, and sends outputs to the state folder
// when it is the installed one or cannot be written to. False when the
// executable's folder cannot be found or entered.
bool setWorkingDirectoryToData(const char *marker);

// The folder relative outputs go to; empty: the working directory.
const std::string &outputFolder();
// For tests and embedders: relative outputs go to folder (empty: the
// working directory).
void setOutputFolder(const std::string &folder);

// Where the program writes a file it was given as name: an absolute name as
// it is; a relative one under outputFolder when that is set, the folder
// made first (mode 0700, parents too). When it cannot be made, or another
// user could plant files in it (isPrivateFolder), the layer's last error
// says why ("folder: reason") and the result is empty, which no open takes.
std::string outputPath(const char *name);

// Where the program reads a file the user may have written through it
// (a recorded flight): a relative name under outputFolder when the file is
// there, else the name as it is (the working directory, the data folder).
std::string inputPath(const char *name);

} // namespace platform
