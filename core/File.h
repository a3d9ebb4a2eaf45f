// Files as the programs read and write them. An input is opened only when it
// is a regular file, and the open never waits (a FIFO would block it until a
// writer came, for ever). An output is written to a new temporary file beside
// its target and renamed over it once complete, so a failed or interrupted
// write leaves the earlier file whole; neither follows a planted symlink.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The reason openInputDescriptor gives for a FIFO, device or socket (a
// folder is EISDIR).
extern const char *const notRegularFileText;

// Opens path read-only when it is a regular file, without blocking on a FIFO
// or device. Returns the descriptor, or -1 with error set to the errno value,
// EISDIR for a folder, or 0 for another file that is not regular.
int openInputDescriptor(const char *path, int &error);

// The reason for an openInputDescriptor error: strerror's text or
// notRegularFileText.
std::string describeInputError(int error);

// openInputDescriptor as a stdio stream ("rb"); null with the reason.
FILE *openInputFile(const char *path, std::string &reason);

// Opens path for writing ("wb", or "ab" when append) without following a
// symlink at its end: a link planted there fails (ELOOP) instead of being
// written through. A new file gets mode 0644 before the umask.
FILE *openOutputFile(const char *path, bool append, std::string &reason);

// Files "target.XXXXXX" beside target that a ReplacingFile left behind (its
// program was killed before commit), sorted by name.
std::vector<std::string> leftoverTemporaries(const std::string &target);

// A file written in full or not at all. open creates "target.XXXXXX" beside
// the target (exclusively, mode 0644 before the umask); commit flushes it and
// renames it over the target (replacing a symlink there, never writing
// through it); anything not committed is removed when the object goes.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;
    ~ReplacingFile();

    bool open(const std::string &target, std::string &reason);
    FILE *stream() const { return file; }
    const std::string &temporaryPath() const { return temporary; }
    // Flushes the stream and forces the data to the disk (syncData), then
    // renames; false with the reason when any step fails.
    bool commit(std::string &reason, bool syncData = false);
    // Closes and removes the temporary file.
    void abandon();
    // Closes the stream and forgets the temporary file, leaving it on disk
    // (a recording cut short keeps what it holds).
    void release();

private:
    FILE *file = nullptr;
    std::string target;
    std::string temporary;
};
