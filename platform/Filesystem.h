// Paths of the running program: its executable, the folder that becomes the
// working directory at start.
// Implemented: /proc/self/exe, chdir. Not implemented: other ways to find
// the executable.
#pragma once

#include <string>

namespace platform {

// The executable's full path, empty when it cannot be found.
std::string executablePath();

// The path cut at its last '/'; the root folder keeps its slash ("/demo" ->
// "/"). A path without a slash gives an empty text.
std::string folderOfPath(const std::string &path);

// Whether folder may hold the user's own files (settings, flights, logs), as
// ssh judges its folders: it must be a folder owned by the user (or root),
// and not writable by other users unless it is sticky (as /tmp is). A
// symbolic link counts only when it is the user's own, and its target is
// judged. False, with the reason, for one that another user could plant
// files or links in.
bool isPrivateFolder(const std::string &folder, std::string &reason);

// Makes the executable's folder the current directory; false when it fails.
bool setWorkingDirectoryToExecutable();

} // namespace platform
