// The user's desktop folder after the XDG user-directories convention.
// Implemented: XDG_DESKTOP_DIR in user-dirs.dirs with a leading $HOME/ (the
// only form the convention allows besides an absolute path), ~/Desktop, the
// home folder from $HOME or the password database.
// Not implemented: other variables than $HOME inside the value; localised
// folder names are found only through user-dirs.dirs.
#include "platform/Desktop.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace platform {

namespace {

bool isFolder(const std::string &path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string homeFolder()
{
    const char *home = std::getenv("HOME");
    if (home && *home)
        return home;
    const passwd *entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

// The value of XDG_DESKTOP_DIR="..." in user-dirs.dirs, $HOME expanded;
// empty when the file or the line is missing or the value is relative.
std::string desktopFromUserDirs(const std::string &home)
{
    const char *configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string config =
        configHome && *configHome == '/' ? std::string(configHome) : home + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DESKTOP_DIR=\"";
    while (std::getline(file, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        const size_t end = line.find('"', key.size());
        if (end == std::string::npos)
            return std::string();
        std::string value = line.substr(key.size(), end - key.size());
        if (value.compare(0, 6, "$HOME/") == 0 || value == "$HOME")
            value = home + value.substr(5);
        return value.empty() || value[0] != '/' ? std::string() : value;
    }
    return std::string();
}

} // namespace

std::string desktopFolder()
{
    const std::string home = homeFolder();
    const std::string fromUserDirs = desktopFromUserDirs(home);
    if (isFolder(fromUserDirs))
        return fromUserDirs;
    if (!home.empty() && isFolder(home + "/Desktop"))
        return home + "/Desktop";
    return isFolder(home) ? home : std::string();
}

} // namespace platform
