// Paths of the running program.
// Implemented: the executable's path from /proc/self/exe (any length), the
// folder of a path with '/' separators, chdir into the executable's folder.
// Not implemented: systems without /proc (executablePath is then empty).
#include "platform/Filesystem.h"

#include <unistd.h>

#include <vector>

namespace platform {

std::string executablePath()
{
    // readlink does not say how long the target is: grow the buffer until
    // the result no longer fills it.
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::string();
        if (size_t(length) < buffer.size())
            return std::string(buffer.data(), size_t(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::string folderOfPath(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool setWorkingDirectoryToExecutable()
{
    const std::string folder = folderOfPath(executablePath());
    return !folder.empty() && chdir(folder.c_str()) == 0;
}

} // namespace platform
