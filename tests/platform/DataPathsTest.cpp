// Where the data are read and the outputs written: the data folder beside
// the executable or in the installed share folder, the XDG state folder,
// and the paths of files written and read back.
#include "platform/DataPaths.h"
#include "platform/LastError.h"
#include "platform/Settings.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A scratch folder, removed with everything in it; the output folder and the
// environment variables a test changes are put back.
class DataPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's real name over the six X in place, so the pattern has to be
        // a writable array and not a pointer to a literal.
        char pattern[] = "/tmp/veltra-datapaths-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        for (const char *name : {"XDG_STATE_HOME", "HOME", "XDG_CONFIG_HOME", "VELTRA_SETTINGS"}) {
            const char *value = getenv(name);
            // Whether a variable was set is kept apart from its value, because getenv returns null
            // for an unset one and "" for an empty one, and TearDown has to bring back either
            // state exactly.
            saved.push_back({name, value != nullptr, value ? value : ""});
        }
        // Clears a message left by an earlier test in the same process, so that a later
        // hasLastError() speaks of this test alone.
        platform::takeLastError();
    }
    void TearDown() override
    {
        // The output folder and the program name outlive a test, so both go back to the values the
        // tests start from; StateFolderFollowsTheXdgRules, for one, expects paths ending in
        // "veltra".
        platform::setOutputFolder("");
        platform::setProgramFolderName("veltra");
        for (const Variable &v : saved) {
            if (v.set)
                setenv(v.name, v.value.c_str(), 1);
            else
                unsetenv(v.name);
        }
        fs::remove_all(root);
    }
    // Makes a one-byte file together with the folders above it. A failed ASSERT returns from this
    // helper alone: the calling test is marked as failed but runs on.
    void touch(const std::string &path)
    {
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_TRUE(writeFile(path, "x")) << path;
    }

    struct Variable {
        const char *name;
        bool set;
        std::string value;
    };
    std::vector<Variable> saved;
    std::string root;
};

TEST_F(DataPathsTest, DataBesideTheExecutableComeBeforeTheInstalledOnes)
{
    // Relative to the executable's folder. The result is compared as joined text with the ".."
    // still in it, as in ".../case1/bin/../share/veltra/data", so a function that tidied the path
    // would fail here.
    const std::string relative = "../share/veltra/data";
    const struct {
        bool beside, installedCopy;
        const char *marker;
        bool expectInstalled;
    } cases[] = {
        {true, false, "map.t3d", false},  // the build tree
        {false, true, "map.t3d", true},   // an installed prefix
        {true, true, "map.t3d", false},   // both: the executable's own
        {false, false, "map.t3d", false}, // neither: the executable's folder
        {false, true, nullptr, false},    // no marker: the executable's folder
        {false, true, "", false},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Each case has a prefix of its own, so a marker made for one case cannot be found by the
        // next.
        const std::string prefix = root + "/case" + std::to_string(n++);
        const std::string bin = prefix + "/bin";
        fs::create_directories(bin);
        if (c.beside)
            touch(bin + "/map.t3d");
        if (c.installedCopy)
            touch(prefix + "/share/veltra/data/map.t3d");
        // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
        // fails in either direction.
        bool installed = !c.expectInstalled;
        const std::string folder = platform::findDataFolder(bin, c.marker, relative, installed);
        EXPECT_EQ(installed, c.expectInstalled) << prefix;
        EXPECT_EQ(folder, c.expectInstalled ? bin + "/" + relative : bin) << prefix;
    }
}

TEST_F(DataPathsTest, AFolderNamedLikeTheMarkerIsNoData)
{
    const std::string bin = root + "/bin";
    // A folder takes the marker's name beside the executable while the installed copy is a regular
    // file. A check for mere existence would stop at the folder; the search has to go on to the
    // installed data.
    fs::create_directories(bin + "/map.t3d");
    touch(root + "/share/veltra/data/map.t3d");
    bool installed = false;
    EXPECT_EQ(platform::findDataFolder(bin, "map.t3d", "../share/veltra/data", installed),
              bin + "/../share/veltra/data");
    EXPECT_TRUE(installed);
}

TEST_F(DataPathsTest, StateFolderFollowsTheXdgRules)
{
    // A null entry leaves the variable unset, while "" sets it to nothing; both fall back to
    // $HOME/.local/state. With no absolute path in either variable the answer is an empty string,
    // not a path relative to the working directory.
    const struct {
        const char *state, *home, *expected;
    } cases[] = {
        {"/xdg/state", "/home/u", "/xdg/state/veltra"},
        {nullptr, "/home/u", "/home/u/.local/state/veltra"},
        {"", "/home/u", "/home/u/.local/state/veltra"},
        {"relative/state", "/home/u", "/home/u/.local/state/veltra"}, // invalid: ignored
        {nullptr, nullptr, ""},
        {nullptr, "not/absolute", ""},
    };
    for (const auto &c : cases) {
        c.state ? setenv("XDG_STATE_HOME", c.state, 1) : unsetenv("XDG_STATE_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(platform::stateFolder(), c.expected)
            << (c.state ? c.state : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

// Each program on the framework keeps its settings and outputs in folders
// of its own name; until one is named, the lighting demo's "veltra".
TEST_F(DataPathsTest, SettingsAndStateFoldersAreTheProgramsOwn)
{
    // This variable comes before the XDG folder when the settings path is chosen, so a value from
    // the developer's own environment would hide what is tested here.
    unsetenv("VELTRA_SETTINGS");
    setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
    setenv("XDG_STATE_HOME", "/xdg/state", 1);
    EXPECT_EQ(platform::settingsPath(), "/xdg/config/veltra/settings");
    EXPECT_EQ(platform::stateFolder(), "/xdg/state/veltra");
    // Both paths follow the new name at once, although each was already asked for under the old
    // one: the name may not be frozen at first use.
    platform::setProgramFolderName("textured-quad");
    EXPECT_EQ(platform::settingsPath(), "/xdg/config/textured-quad/settings");
    EXPECT_EQ(platform::stateFolder(), "/xdg/state/textured-quad");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_STATE_HOME");
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(platform::settingsPath(), "/home/u/.config/textured-quad/settings");
    EXPECT_EQ(platform::stateFolder(), "/home/u/.local/state/textured-quad");
}

TEST_F(DataPathsTest, OutputsGoToTheOutputFolderMadePrivateWhenFirstNeeded)
{
    const std::string state = root + "/state/veltra";
    platform::setOutputFolder(state);
    EXPECT_FALSE(fs::exists(state)) << "nothing is made before something is written";

    // Asking for the path is what makes the folder: it was absent after setOutputFolder and stat
    // finds it after this call.
    EXPECT_EQ(platform::outputPath("demo.log"), state + "/demo.log");
    struct stat info;
    ASSERT_EQ(stat(state.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits that st_mode also carries, leaving the permissions to
    // compare.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // root existed already, so "state" is the one parent that outputPath had to make itself.
    ASSERT_EQ(stat((root + "/state").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the parents it makes are private too";
    EXPECT_FALSE(platform::hasLastError());

    // An absolute name is the user's choice; with no output folder a
    // relative name stays relative to the working directory.
    EXPECT_EQ(platform::outputPath("/elsewhere/flight.dem"), "/elsewhere/flight.dem");
    platform::setOutputFolder("");
    EXPECT_EQ(platform::outputPath("flight.dem"), "flight.dem");
}

TEST_F(DataPathsTest, AnOutputFolderThatCannotBeMadeIsReportedAndTheOpenFails)
{
    // A regular file where a parent folder should be makes the creation fail for root as well,
    // which permission bits would not.
    touch(root + "/blocker");
    const std::string state = root + "/blocker/veltra";
    platform::setOutputFolder(state);
    const std::string path = platform::outputPath("demo.log");
    EXPECT_EQ(path, "");
    EXPECT_EQ(platform::takeLastError(), state + ": Not a directory");
    // The empty path makes a caller's fopen fail by itself. Had the bare "demo.log" come back
    // instead, the log would land in the working directory.
    EXPECT_EQ(fopen(path.c_str(), "wb"), nullptr);
    EXPECT_EQ(readFile(root + "/blocker"), "x") << "the file in the way is left alone";
}

// A state folder another user could plant files or links in is refused, as
// ssh refuses such folders; nothing is written into it.
TEST_F(DataPathsTest, AStateFolderOthersCanWriteToIsRefused)
{
    const bool asRoot = geteuid() == 0; // only root can give a folder away
    const uid_t other = 65534;
    // Without root the cases with another owner are skipped, the rest run for everyone. The reason
    // is the start of the message after the folder's name, so "link-to-open" can leave out the
    // mode.
    const struct {
        const char *name;
        mode_t mode;
        bool othersOwnIt, linked, usable;
        const char *reason;
    } cases[] = {
        {"private", 0700, false, false, true, ""},
        {"readable", 0755, false, false, true, ""},
        {"sticky", 01777, false, false, true, ""}, // as /tmp: others cannot replace our files
        {"open", 0777, false, false, false, "writable by other users (mode 0777)"},
        {"group", 0770, false, false, false, "writable by other users (mode 0770)"},
        {"theirs", 0700, true, false, false, "owned by another user"},
        {"their-link", 0700, true, true, false, "a symbolic link made by another user"},
        {"own-link", 0700, false, true, true, ""},
        {"link-to-open", 0777, false, true, false, "writable by other users"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.othersOwnIt && !asRoot)
            continue;
        const std::string target = root + "/" + c.name + "-folder";
        // For a linked case the output folder is the link and the "-folder" name is what it points
        // to: "own-link" leads to "own-link-folder". Otherwise both are the same path.
        const std::string state = c.linked ? root + "/" + c.name : target;
        fs::create_directory(target);
        // chmod sets the mode exactly; a mode given at creation would first be cut down by the
        // umask, and 0777 would usually become 0755.
        ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        if (c.linked) {
            fs::create_directory_symlink(target, state);
            if (c.othersOwnIt) {
                // lchown changes the link itself and leaves the target with the user running the
                // test, so the link's owner is the one thing that can cause the refusal.
                ASSERT_EQ(lchown(state.c_str(), other, other), 0);
            }
        } else if (c.othersOwnIt) {
            ASSERT_EQ(chown(state.c_str(), other, other), 0);
        }
        platform::setOutputFolder(state);
        const std::string path = platform::outputPath("demo.log");
        // Taken in usable cases too, both to show that it is empty and to keep a message from
        // reaching the next case.
        const std::string error = platform::takeLastError();
        if (c.usable) {
            EXPECT_EQ(path, state + "/demo.log");
            EXPECT_EQ(error, "");
        } else {
            EXPECT_EQ(path, "");
            EXPECT_EQ(error.find(state + ": " + c.reason), 0u) << error;
        }
    }
}

TEST_F(DataPathsTest, FlightsAreReadBackFromTheOutputFolderFirst)
{
    const std::string state = root + "/state";
    platform::setOutputFolder(state);
    // The lookup depends on the file being there: the same call gives the bare name now and the
    // output folder's path once touch has made the file.
    EXPECT_EQ(platform::inputPath("flight.dem"), "flight.dem") << "not written: the data folder's";
    touch(state + "/flight.dem");
    EXPECT_EQ(platform::inputPath("flight.dem"), state + "/flight.dem");
    EXPECT_EQ(platform::inputPath("/abs/flight.dem"), "/abs/flight.dem");
    platform::setOutputFolder("");
    EXPECT_EQ(platform::inputPath("flight.dem"), "flight.dem");
}

} // namespace
