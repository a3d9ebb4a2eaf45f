// Paths of the running program.
// Implemented: the executable's path from /proc/self/exe (any length), the
// folder of a path with '/' separators, chdir into the executable's folder.
// Not implemented: systems without /proc (executablePath is then empty).
#include "platform/Filesystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

bool isPrivateFolder(const std::string &folder, std::string &reason)
{
    const uid_t user = geteuid();
    const auto trusted = [&](uid_t owner) { return owner == user || owner == 0; };
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0) {
        reason = strerror(errno);
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        if (!trusted(info.st_uid)) {
            reason = "a symbolic link made by another user";
            return false;
        }
        if (stat(folder.c_str(), &info) != 0) {
            reason = strerror(errno);
            return false;
        }
    }
    if (!S_ISDIR(info.st_mode)) {
        reason = strerror(ENOTDIR);
        return false;
    }
    if (!trusted(info.st_uid)) {
        reason = "owned by another user (uid " + std::to_string(info.st_uid) + ")";
        return false;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) && !(info.st_mode & S_ISVTX)) {
        char mode[64];
        snprintf(mode, sizeof mode, "writable by other users (mode %04o)",
                 unsigned(info.st_mode & 07777));
        reason = std::string(mode) + "; chmod go-w makes it private";
        return false;
    }
    return true;
}

bool setWorkingDirectoryToExecutable()
{
    const std::string folder = folderOfPath(executablePath());
    return !folder.empty() && chdir(folder.c_str()) == 0;
}

} // namespace platform
