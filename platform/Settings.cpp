// The settings store: the program's values in a text file, one per line,
// written so that any name and any text survive a round trip.
// Implemented: the file format below, a snapshot read at open, writes that
// re-read the file under an flock on "<file>.lock", change one value and
// replace the file atomically (temporary file, fsync, rename, fsync of the
// folder), damaged lines reported (each once a run) and kept verbatim.
// Not implemented: other
// keys, subkeys, binary values, change notification.
//
// The file:
//   # comment (kept as written)
//   dword "Name" 37          signed or unsigned decimal, stored as 32 bits
//   string "Name" "text"
// Inside the quotes \\ \" \n \r \t and \xHH stand for bytes; the program
// writes every other control byte and every byte that is not part of valid
// UTF-8 as \xHH, and everything else as it is.
#include "platform/Settings.h"

#include "core/Ascii.h"
#include "core/File.h"
#include "platform/DataPaths.h"
#include "platform/Filesystem.h"
#include "platform/LastError.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_map>

const char *const settingsKeyPath = "SOFTWARE\\Veltra";

namespace platform {

namespace {

std::string pathOverride;

const char *const fileHeader[] = {
    "# Settings of a program on the Veltra framework, one value per line:",
    "#   dword \"Name\" 37",
    "#   string \"Name\" \"text\"",
    "# Inside quotes \\\\ \\\" \\n \\r \\t and \\xHH stand for bytes. Names ignore case.",
};

// A settings file is read whole, and a line costs several times its text in
// memory: a larger file is refused (and left as it is) rather than let it
// take the machine's memory.
const size_t maxSettingsFileSize = 16u << 20;

// ---------------------------------------------------------------- format

// Length of the well-formed UTF-8 sequence at pos that encodes a printable
// character (C1 controls excluded), or 0.
size_t printableUtf8Length(const std::string &text, size_t pos)
{
    const auto byte = [&](size_t i) { return i < text.size() ? (unsigned char)text[i] : 0u; };
    const auto continuation = [&](size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
        return byte(i) >= low && byte(i) <= high;
    };
    const unsigned lead = byte(pos);
    if (lead >= 0xC2 && lead <= 0xDF)
        return (continuation(pos + 1) && !(lead == 0xC2 && byte(pos + 1) < 0xA0)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return (continuation(pos + 1, low, high) && continuation(pos + 2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return (continuation(pos + 1, low, high) && continuation(pos + 2) && continuation(pos + 3))
                   ? 4
                   : 0;
    }
    return 0;
}

std::string quote(const std::string &text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = (unsigned char)text[i];
        if (c >= 0x80) {
            const size_t length = printableUtf8Length(text, i);
            if (length > 0) {
                out.append(text, i, length);
                i += length;
                continue;
            }
        }
        ++i;
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
    return out;
}

std::string formatValue(const SettingValue &value)
{
    if (value.type == SettingType::String)
        return "string " + quote(value.name) + " " + quote(value.text);
    // Signed, so that the console's negative numbers read back as written.
    return "dword " + quote(value.name) + " " + std::to_string(int32_t(value.dword));
}

// A cursor over one line that parse steps advance only when they succeed.
struct LineReader {
    const std::string &line;
    size_t pos = 0;

    explicit LineReader(const std::string &text) : line(text) {}
    bool atEnd() const { return pos >= line.size(); }
    char peek() const { return atEnd() ? '\0' : line[pos]; }
    // Spaces and tabs; a carriage return too, for files edited on Windows.
    bool skipBlanks()
    {
        const size_t start = pos;
        while (!atEnd() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r'))
            ++pos;
        return pos > start;
    }
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = asciiLower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool readQuoted(LineReader &in, std::string &out)
{
    if (in.peek() != '"')
        return false;
    ++in.pos;
    out.clear();
    while (!in.atEnd()) {
        const char c = in.line[in.pos++];
        if (c == '"')
            return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (in.atEnd())
            return false;
        switch (in.line[in.pos++]) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            if (in.pos + 2 > in.line.size())
                return false;
            const int high = hexDigit(in.line[in.pos]);
            const int low = hexDigit(in.line[in.pos + 1]);
            // A NUL could not come back through the C-string interface.
            if (high < 0 || low < 0 || (high == 0 && low == 0))
                return false;
            out += char(high * 16 + low);
            in.pos += 2;
            break;
        }
        default: return false;
        }
    }
    return false; // no closing quote
}

// Decimal from -2147483648 to 4294967295: signed as the console writes it,
// unsigned as a DWORD may be.
bool readNumber(LineReader &in, uint32_t &out)
{
    bool negative = false;
    if (in.peek() == '-' || in.peek() == '+') {
        negative = in.peek() == '-';
        ++in.pos;
    }
    if (!(in.peek() >= '0' && in.peek() <= '9'))
        return false;
    uint64_t magnitude = 0;
    while (in.peek() >= '0' && in.peek() <= '9') {
        magnitude = magnitude * 10 + uint64_t(in.peek() - '0');
        if (magnitude > UINT32_MAX)
            return false;
        ++in.pos;
    }
    if (negative) {
        if (magnitude > uint64_t(INT32_MAX) + 1)
            return false;
        out = uint32_t(0) - uint32_t(magnitude);
    } else {
        out = uint32_t(magnitude);
    }
    return true;
}

enum LineKind { LINE_NOTE, LINE_VALUE, LINE_DAMAGED };

LineKind parseLine(const std::string &line, SettingValue &value)
{
    LineReader in(line);
    in.skipBlanks();
    if (in.atEnd() || in.peek() == '#')
        return LINE_NOTE;
    std::string word;
    while (!in.atEnd() &&
           ((in.peek() >= 'a' && in.peek() <= 'z') || (in.peek() >= 'A' && in.peek() <= 'Z')))
        word += asciiLower(in.line[in.pos++]);
    if (word == "dword")
        value.type = SettingType::Dword;
    else if (word == "string")
        value.type = SettingType::String;
    else
        return LINE_DAMAGED;
    if (!in.skipBlanks() || !readQuoted(in, value.name) || !in.skipBlanks())
        return LINE_DAMAGED;
    value.dword = 0;
    value.text.clear();
    const bool ok =
        value.type == SettingType::Dword ? readNumber(in, value.dword) : readQuoted(in, value.text);
    in.skipBlanks();
    return ok && in.atEnd() ? LINE_VALUE : LINE_DAMAGED;
}

// What a line of the file is to a write: a value in force, a later line of
// a name already set (ignored, but removed when that name changes), or a
// note (comment, blank or damaged line).
enum LineRole { ROLE_NOTE, ROLE_VALUE, ROLE_REPEAT };

// A line of the file, or a run of notes joined by '\n' (so that a file of
// short comments does not cost a record per line). Every line a write does
// not change is written back exactly as it was read: comments, damaged
// lines, hand-formatted values.
struct Line {
    std::string raw;
    LineRole role = ROLE_NOTE;
    SettingValue value; // for ROLE_VALUE and ROLE_REPEAT
};

struct Document {
    std::vector<Line> lines;
    // Position in lines of each value in force, by its case-folded name
    // (value names compare like the registry's: ASCII letters ignore case).
    std::unordered_map<std::string, size_t> index;

    static std::string key(const std::string &name) { return foldedAscii(name); }

    Line *find(const std::string &name)
    {
        const auto found = index.find(key(name));
        return found == index.end() ? nullptr : &lines[found->second];
    }

    std::vector<SettingValue> values() const
    {
        std::vector<SettingValue> result;
        for (const Line &line : lines)
            if (line.role == ROLE_VALUE)
                result.push_back(line.value);
        return result;
    }

    std::string text() const
    {
        std::string out;
        for (const Line &line : lines) {
            out += line.raw;
            out += '\n';
        }
        return out;
    }
};

// Every key opened reads the file again (a start opens it four times): each
// damaged line is reported the first time it is met in the run. A line is
// known by its file and its text, so one moved by a write above it is not
// reported again, and one damaged anew is.
void reportOnce(const std::string &path, unsigned lineNumber, const std::string &raw,
                const std::string &reason)
{
    static std::set<std::string> reported;
    if (!reported.insert(path + '\n' + raw + '\n' + reason).second)
        return;
    fprintf(stderr, "%s: %s:%u: %s\n", programName(), path.c_str(), lineNumber, reason.c_str());
}

// warn: report damaged lines and repeated names on standard error (done when
// a key is opened; the re-read of a write stays quiet).
Document parseDocument(const std::string &contents, const std::string &path, bool warn)
{
    Document doc;
    size_t start = 0;
    unsigned lineNumber = 0;
    while (start < contents.size()) {
        size_t end = contents.find('\n', start);
        if (end == std::string::npos)
            end = contents.size();
        ++lineNumber;
        Line line;
        line.raw.assign(contents, start, end - start);
        start = end + 1;
        const LineKind kind = parseLine(line.raw, line.value);
        if (kind == LINE_DAMAGED) {
            if (warn)
                reportOnce(path, lineNumber, line.raw,
                           "unreadable settings line skipped (it is kept in the file)");
        } else if (kind == LINE_VALUE) {
            if (!doc.index.emplace(Document::key(line.value.name), doc.lines.size()).second) {
                if (warn)
                    reportOnce(path, lineNumber, line.raw,
                               "value " + quote(line.value.name) +
                                   " is already set above; this line is ignored");
                line.role = ROLE_REPEAT;
            } else {
                line.role = ROLE_VALUE;
            }
        }
        if (line.role == ROLE_NOTE && !doc.lines.empty() && doc.lines.back().role == ROLE_NOTE) {
            doc.lines.back().raw += '\n';
            doc.lines.back().raw += line.raw;
        } else {
            doc.lines.push_back(std::move(line));
        }
    }
    return doc;
}

// ---------------------------------------------------------------- files

std::string describeErrno(int error)
{
    return strerror(error);
}

enum ReadResult { READ_OK, READ_MISSING, READ_FAILED };

// EFBIG for a file over maxSettingsFileSize, checked before reading and
// again as it is read (it may grow meanwhile).
ReadResult readWholeFile(const std::string &path, std::string &contents, int &error)
{
    contents.clear();
    const int fd = openInputDescriptor(path.c_str(), error);
    if (fd < 0)
        return error == ENOENT ? READ_MISSING : READ_FAILED;
    struct stat info;
    if (fstat(fd, &info) == 0 && uint64_t(info.st_size) > maxSettingsFileSize) {
        ::close(fd);
        error = EFBIG;
        return READ_FAILED;
    }
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0 && contents.size() + size_t(n) > maxSettingsFileSize) {
            ::close(fd);
            error = EFBIG;
            return READ_FAILED;
        }
        if (n > 0) {
            contents.append(buffer, size_t(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = errno;
            ::close(fd);
            return READ_FAILED;
        }
    }
    ::close(fd);
    return READ_OK;
}

std::string describeReadError(int error)
{
    if (error == EFBIG)
        return "it is larger than the " + std::to_string(maxSettingsFileSize >> 20) +
               " MB a settings file may hold; it is left as it is";
    return describeInputError(error);
}

bool writeAll(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkdir -p with mode 0700 for the folders it makes.
bool makeFolders(const std::string &folder, int &error)
{
    struct stat info;
    if (stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        error = ENOTDIR;
        return false;
    }
    if (errno != ENOENT) {
        error = errno;
        return false;
    }
    const std::string parent = folderOf(folder);
    if (parent != folder && !makeFolders(parent, error))
        return false;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = errno;
        return false;
    }
    return true;
}

// The file a write replaces: when the settings path is a symbolic link (a
// settings file kept with other dotfiles), its target, so that the rename
// does not turn the link into a plain file.
std::string resolveForWrite(const std::string &path)
{
    char *resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string result = resolved;
    free(resolved);
    return result;
}

// Exclusive advisory lock held for the lifetime of the object. The lock is
// taken on a file of its own because the settings file is replaced by each
// write, and a lock on a replaced file would guard nothing.
class WriteLock {
public:
    ~WriteLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool acquire(const std::string &lockPath, int &error)
    {
        // A symbolic link planted under the lock's name is not followed: it
        // would have the lock file created wherever it points.
        fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = errno;
            return false;
        }
        while (flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                error = errno;
                return false;
            }
        }
        return true;
    }

private:
    int fd = -1;
};

const char *const temporarySuffix = ".tmp.";

// A writer killed between creating its temporary file and renaming it leaves
// that file behind. Whoever holds the lock is the only writer, so every
// temporary file of the settings file found then is such a leftover.
void removeLeftoverTemporaries(const std::string &folder, const std::string &base)
{
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return;
    const std::string prefix = base + temporarySuffix;
    while (const dirent *entry = readdir(dir)) {
        if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0 &&
            strlen(entry->d_name) == prefix.size() + 6)
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

// Writes text to a temporary file beside path and renames it over path, so
// the file is always either the old or the new one. On failure nothing is
// left behind and why is in reason.
bool replaceFile(const std::string &path, const std::string &text, std::string &reason)
{
    std::string temporary = path + temporarySuffix + "XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0) {
        reason = "creating a temporary file in " + folderOf(path) + ": " + describeErrno(errno);
        return false;
    }
    // Keep the permissions of the file being replaced; a new file is 0600.
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        fchmod(fd, info.st_mode & 07777);
    bool ok = writeAll(fd, text);
    if (!ok)
        reason = "writing " + temporary + ": " + describeErrno(errno);
    if (ok && fsync(fd) != 0) {
        ok = false;
        reason = "flushing " + temporary + " to disk: " + describeErrno(errno);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = "closing " + temporary + ": " + describeErrno(errno);
    }
    if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        reason = "renaming " + temporary + " over it: " + describeErrno(errno);
    }
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable. Some file systems cannot sync a
    // folder; the new file is in place either way.
    const int dirFd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

enum ChangeKind { CHANGE_SET, CHANGE_DELETE };

// The one write path: lock, re-read, change one value, replace, unlock.
// values receives what the file holds afterwards. A delete of a value that
// does not exist changes nothing and returns false without an error.
bool commitChange(ChangeKind kind, const SettingValue &value, std::vector<SettingValue> &values)
{
    const std::string configured = settingsPath();
    const auto fail = [&](const std::string &reason) {
        setLastError("Could not change the setting " + quote(value.name) + " in " + configured +
                     ": " + reason);
        return false;
    };
    if (configured.empty())
        return fail(
            "no settings file (neither HOME nor XDG_CONFIG_HOME nor VELTRA_SETTINGS is set)");
    const std::string path = resolveForWrite(configured);

    int error = 0;
    WriteLock lock;
    std::string reason;
    if (!isPrivateFolder(folderOf(path), reason))
        return fail("its folder " + folderOf(path) + " is " + reason);
    if (!lock.acquire(path + ".lock", error))
        return fail("locking " + path + ".lock: " +
                    (error == ELOOP ? "a symbolic link, not followed" : describeErrno(error)));
    removeLeftoverTemporaries(folderOf(path), baseOf(path));

    std::string contents;
    if (readWholeFile(path, contents, error) == READ_FAILED)
        return fail("reading it: " + describeReadError(error));
    Document doc = parseDocument(contents, path, false);

    Line *existing = doc.find(value.name);
    const bool hadValue = existing != nullptr;
    if (kind == CHANGE_DELETE) {
        if (!hadValue) {
            values = doc.values();
            return false;
        }
        doc.lines.erase(doc.lines.begin() + (existing - doc.lines.data()));
    } else if (existing) {
        // The registry keeps a value's name as first written.
        const std::string storedName = existing->value.name;
        existing->value = value;
        existing->value.name = storedName;
        existing->raw = formatValue(existing->value);
    } else {
        if (doc.lines.empty()) {
            for (const char *text : fileHeader) {
                Line note;
                note.raw = text;
                doc.lines.push_back(note);
            }
        }
        Line line;
        line.role = ROLE_VALUE;
        line.value = value;
        line.raw = formatValue(value);
        doc.lines.push_back(line);
    }

    // A repeated line of the same name would come into force once this one
    // is gone, or contradicts the value just written: it goes too.
    if (hadValue) {
        const std::string name = Document::key(value.name);
        const auto repeat = [&](const Line &line) {
            return line.role == ROLE_REPEAT && Document::key(line.value.name) == name;
        };
        doc.lines.erase(std::remove_if(doc.lines.begin(), doc.lines.end(), repeat),
                        doc.lines.end());
    }

    if (!replaceFile(path, doc.text(), reason))
        return fail(reason);
    values = doc.values();
    return true;
}

bool isVeltraKey(const char *path)
{
    return path && strcasecmp(path, settingsKeyPath) == 0;
}

const SettingValue *findValue(const std::vector<SettingValue> &values, const char *name)
{
    const std::string wanted = name ? name : "";
    for (const SettingValue &value : values)
        if (equalsIgnoringCase(value.name, wanted))
            return &value;
    return nullptr;
}

} // namespace

void setSettingsPath(const std::string &path)
{
    pathOverride = path;
}

std::string settingsPath()
{
    if (!pathOverride.empty())
        return pathOverride;
    const char *explicitFile = getenv("VELTRA_SETTINGS");
    if (explicitFile && *explicitFile)
        return explicitFile;
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG base
    // directory rules say.
    const char *config = getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/" + programFolderName() + "/settings";
    const char *home = getenv("HOME");
    if (home && *home)
        return std::string(home) + "/.config/" + programFolderName() + "/settings";
    return std::string();
}

} // namespace platform

using platform::SettingType;
using platform::SettingValue;

SettingsStore::SettingsStore() : opened(false) {}

SettingsStore::~SettingsStore()
{
    close();
}

bool SettingsStore::open(const char *path)
{
    if (!platform::isVeltraKey(path))
        return false;
    const std::string file = platform::settingsPath();
    if (file.empty())
        return false;
    return takeSnapshot(file, false);
}

bool SettingsStore::create(const char *path)
{
    if (!platform::isVeltraKey(path))
        return false;
    const std::string file = platform::settingsPath();
    if (file.empty()) {
        platform::setLastError("No settings file: neither HOME nor XDG_CONFIG_HOME nor "
                               "VELTRA_SETTINGS is set");
        return false;
    }
    int error = 0;
    if (!platform::makeFolders(platform::folderOf(file), error)) {
        platform::setLastError("Could not create the settings folder " + platform::folderOf(file) +
                               ": " + platform::describeErrno(error));
        return false;
    }
    return takeSnapshot(file, true);
}

bool SettingsStore::takeSnapshot(const std::string &file, bool missingIsEmpty)
{
    std::string contents;
    int error = 0;
    const platform::ReadResult result = platform::readWholeFile(file, contents, error);
    // Settings in a folder another user can write to could be theirs.
    const std::string folder = platform::folderOf(platform::resolveForWrite(file));
    std::string reason;
    if (result == platform::READ_OK && !platform::isPrivateFolder(folder, reason)) {
        platform::setLastError("Could not read the settings file " + file + ": its folder " +
                               folder + " is " + reason);
        return false;
    }
    if (result == platform::READ_MISSING && !missingIsEmpty)
        return false;
    if (result == platform::READ_FAILED) {
        platform::setLastError("Could not read the settings file " + file + ": " +
                               platform::describeReadError(error));
        return false;
    }
    values = platform::parseDocument(contents, file, true).values();
    opened = true;
    return true;
}

bool SettingsStore::readDword(int32_t &destination, const char *name) const
{
    uint32_t bits;
    if (!readDword(bits, name))
        return false;
    destination = int32_t(bits);
    return true;
}

bool SettingsStore::readDword(uint32_t &destination, const char *name) const
{
    if (!opened)
        return false;
    const SettingValue *value = platform::findValue(values, name);
    if (!value || value->type != SettingType::Dword)
        return false;
    destination = value->dword;
    return true;
}

bool SettingsStore::readString(std::string &destination, const char *name) const
{
    if (!opened)
        return false;
    const SettingValue *value = platform::findValue(values, name);
    if (!value || value->type != SettingType::String)
        return false;
    destination = value->text;
    return true;
}

bool SettingsStore::writeDword(uint32_t value, const char *name)
{
    if (!opened)
        return false;
    SettingValue change;
    change.name = name ? name : "";
    change.type = SettingType::Dword;
    change.dword = value;
    return platform::commitChange(platform::CHANGE_SET, change, values);
}

bool SettingsStore::writeString(const char *name, const char *text)
{
    if (!opened)
        return false;
    SettingValue change;
    change.name = name ? name : "";
    change.type = SettingType::String;
    change.text = text ? text : "";
    return platform::commitChange(platform::CHANGE_SET, change, values);
}

bool SettingsStore::deleteValue(const char *name)
{
    if (!opened)
        return false;
    SettingValue change;
    change.name = name ? name : "";
    return platform::commitChange(platform::CHANGE_DELETE, change, values);
}

unsigned SettingsStore::getValueCount() const
{
    return opened ? unsigned(values.size()) : 0;
}

bool SettingsStore::enumValue(unsigned index, SettingValue &value) const
{
    if (!opened || index >= values.size())
        return false;
    value = values[index];
    return true;
}

bool SettingsStore::close()
{
    opened = false;
    values.clear();
    return true;
}
