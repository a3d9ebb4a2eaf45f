// The data folder and the output folder of the running program.
// Implemented: the data beside the executable or in the installed share
// folder relative to it; the XDG state folder (XDG_STATE_HOME, else
// ~/.local/state) made with mode 0700 when something is first written to it.
// Not implemented: a data search path (XDG_DATA_DIRS); one installed
// location relative to the executable is the only other place looked at.
#include "platform/DataPaths.h"

#include "platform/Filesystem.h"
#include "platform/LastError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef VELTRA_DATA_FROM_PROGRAMS
#define VELTRA_DATA_FROM_PROGRAMS "../share/veltra/data"
#endif

namespace platform {

const char *const installedDataFromPrograms = VELTRA_DATA_FROM_PROGRAMS;

namespace {

std::string outputs;
std::string folderName = "veltra";

bool isFile(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isAbsolute(const char *name)
{
    return name[0] == '/';
}

// mkdir -p; the folders it makes get mode 0700 (the state folder is private).
// False with errno set when one cannot be made or is not a folder.
bool makeFolders(const std::string &folder)
{
    struct stat info;
    if (stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT)
        return false;
    const std::string parent = folderOfPath(folder);
    if (!parent.empty() && parent != folder && !makeFolders(parent))
        return false;
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

std::string findDataFolder(const std::string &exeFolder, const char *marker,
                           const std::string &installedRelative, bool &installed)
{
    installed = false;
    if (!marker || !*marker || isFile(exeFolder + "/" + marker))
        return exeFolder;
    const std::string candidate = exeFolder + "/" + installedRelative;
    if (isFile(candidate + "/" + marker)) {
        installed = true;
        return candidate;
    }
    return exeFolder;
}

void setProgramFolderName(const std::string &name)
{
    folderName = name;
}

const std::string &programFolderName()
{
    return folderName;
}

std::string stateFolder()
{
    const char *state = getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/" + folderName;
    const char *home = getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state/" + folderName;
    return std::string();
}

bool setWorkingDirectoryToData(const char *marker)
{
    const std::string exeFolder = folderOfPath(executablePath());
    if (exeFolder.empty())
        return false;
    bool installed = false;
    const std::string data =
        findDataFolder(exeFolder, marker, installedDataFromPrograms, installed);
    if (chdir(data.c_str()) != 0)
        return false;
    // Installed data are never written to, even by a user who could (root,
    // or the owner of a private prefix): a package would otherwise leave
    // files behind in its own folders.
    outputs = installed || access(".", W_OK) != 0 ? stateFolder() : std::string();
    return true;
}

const std::string &outputFolder()
{
    return outputs;
}

void setOutputFolder(const std::string &folder)
{
    outputs = folder;
}

std::string outputPath(const char *name)
{
    if (outputs.empty() || isAbsolute(name))
        return name;
    std::string reason;
    if (!makeFolders(outputs))
        reason = strerror(errno);
    else if (isPrivateFolder(outputs, reason))
        return outputs + "/" + name;
    setLastError(outputs + ": " + reason);
    return std::string();
}

std::string inputPath(const char *name)
{
    if (outputs.empty() || isAbsolute(name))
        return name;
    const std::string written = outputs + "/" + name;
    return isFile(written) ? written : std::string(name);
}

} // namespace platform
