// Input and output files on POSIX: O_NONBLOCK and fstat for inputs, mkstemp
// (O_EXCL) and rename for outputs.
#include "core/File.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Opens inputs by descriptor, checks their type and wraps them in a stdio stream; outputs go
// straight to a path or through ReplacingFile. A ReplacingFile goes from open, through writing on
// stream(), to commit, abandon or release. Between calls, a non-null file means a stream still to
// close and a non-empty temporary means a file still to remove.
const char *const notRegularFileText = "not a regular file";

int openInputDescriptor(const char *path, int &error)
{
    // O_NONBLOCK only makes the open itself return at once on a FIFO; the
    // type check below refuses it before any read could wait.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat info;
    // Asks about the descriptor rather than the path, so the file checked is the very file that
    // will be read.
    if (::fstat(fd, &info) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        // No error has errno 0, so 0 is free to mark a FIFO, device or socket; describeInputError
        // turns it into notRegularFileText.
        error = S_ISDIR(info.st_mode) ? EISDIR : 0;
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::string describeInputError(int error)
{
    return error == 0 ? notRegularFileText : std::strerror(error);
}

FILE *openInputFile(const char *path, std::string &reason)
{
    int error = 0;
    const int fd = openInputDescriptor(path, error);
    if (fd < 0) {
        reason = describeInputError(error);
        // Set again because building the reason may have changed errno; it is 0 for a file that is
        // not regular and not a folder.
        errno = error;
        return nullptr;
    }
    FILE *file = ::fdopen(fd, "rb");
    if (!file) {
        // The text is taken before close, which may overwrite errno.
        reason = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

FILE *openOutputFile(const char *path, bool append, std::string &reason)
{
    const int flags =
        O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : O_TRUNC);
    const int fd = ::open(path, flags, 0644);
    if (fd < 0) {
        reason = errno == ELOOP ? "a symbolic link, not followed" : std::strerror(errno);
        return nullptr;
    }
    FILE *file = ::fdopen(fd, append ? "ab" : "wb");
    if (!file) {
        reason = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

std::vector<std::string> leftoverTemporaries(const std::string &target)
{
    std::vector<std::string> found;
    const size_t slash = target.rfind('/');
    // The folder keeps its slash: "demos/a.dem" gives folder "demos/" and prefix "a.dem.". A bare
    // name is looked for in "." and its matches are returned without a folder.
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string prefix =
        (slash == std::string::npos ? target : target.substr(slash + 1)) + ".";
    DIR *listing = ::opendir(folder.c_str());
    if (!listing)
        return found;
    const size_t suffix = std::strlen("XXXXXX");
    while (const dirent *entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + suffix && name.compare(0, prefix.size(), prefix) == 0)
            found.push_back(slash == std::string::npos ? name : folder + name);
    }
    ::closedir(listing);
    std::sort(found.begin(), found.end());
    return found;
}

ReplacingFile::~ReplacingFile()
{
    abandon();
}

bool ReplacingFile::open(const std::string &path, std::string &reason)
{
    // Reusing the object discards an uncommitted earlier file.
    abandon();
    std::vector<char> name(path.begin(), path.end());
    const char pattern[] = ".XXXXXX";
    // sizeof counts the terminating NUL, which mkostemp needs; it then replaces the X's in this
    // buffer, so the buffer must be writable.
    name.insert(name.end(), pattern, pattern + sizeof pattern);
    // mkstemp creates the name exclusively (O_EXCL): nothing planted under
    // it is opened, and a symlink there makes it pick another name.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // mkstemp gives 0600; a picture or a flight is as readable as any file
    // the user makes (the umask still applies).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0644 & ~mask);
    file = ::fdopen(fd, "wb");
    if (!file) {
        reason = std::strerror(errno);
        ::close(fd);
        ::unlink(name.data());
        return false;
    }
    // Set only once everything has succeeded, so a failed open leaves nothing for abandon to
    // remove.
    target = path;
    temporary = name.data();
    return true;
}

bool ReplacingFile::commit(std::string &reason, bool syncData)
{
    if (!file) {
        reason = "nothing was written";
        return false;
    }
    bool ok = std::fflush(file) == 0 && !std::ferror(file);
    if (ok && syncData)
        ok = ::fsync(::fileno(file)) == 0;
    // Saved before fclose, which may change errno.
    int error = errno;
    // The stream is closed even after a failed flush; an error from fclose is reported only when
    // no earlier step failed.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    file = nullptr;
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        reason = error ? std::strerror(error) : "the data could not be written";
        ::unlink(temporary.c_str());
    }
    // By now the temporary name has either become the target or been unlinked, so the destructor
    // must not try to remove it.
    temporary.clear();
    return ok;
}

void ReplacingFile::abandon()
{
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    if (!temporary.empty())
        ::unlink(temporary.c_str());
    temporary.clear();
}

void ReplacingFile::release()
{
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    // With the name forgotten, the destructor's abandon leaves the file on disk.
    temporary.clear();
}
