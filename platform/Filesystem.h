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

// Makes the executable's folder the current directory; false when it fails.
bool setWorkingDirectoryToExecutable();

} // namespace platform
