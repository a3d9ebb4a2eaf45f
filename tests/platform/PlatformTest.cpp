// The small platform calls: paths of the program, the clocks, the last-error
// slot.
#include "platform/Clock.h"
#include "platform/Filesystem.h"
#include "platform/LastError.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

TEST(FilesystemTest, FolderOfPath)
{
    // The folder is what stands before the last slash, so "/a/b/" gives "/a/b" and not "/a". A
    // slash that is the root itself stays, and a name without any slash gives "".
    const struct {
        const char *path, *folder;
    } cases[] = {
        {"/a/b/c", "/a/b"}, {"/a/b/", "/a/b"}, {"/demo", "/"},      {"/", "/"},
        {"demo", ""},       {"", ""},          {"bin/demo", "bin"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::folderOfPath(c.path), c.folder) << c.path;
}

TEST(FilesystemTest, WorkingDirectoryBecomesTheExecutablesFolder)
{
    const std::string exe = platform::executablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe[0], '/');
    // Compares the files themselves, not their names, so the link in /proc and the real path count
    // as equal.
    EXPECT_TRUE(std::filesystem::equivalent(exe, "/proc/self/exe"));

    // The working directory belongs to the whole process, so it is put back at the end for the
    // tests that follow.
    const std::filesystem::path before = std::filesystem::current_path();
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_TRUE(platform::setWorkingDirectoryToExecutable());
    EXPECT_EQ(std::filesystem::current_path().string(), platform::folderOfPath(exe));
    std::filesystem::current_path(before);
}

// Catches a wrong unit or a stuck counter, nothing about speed.
TEST(ClockTest, BothClocksAdvance)
{
    const int64_t c0 = platform::monotonicTicks();
    const int64_t t0 = platform::timeStampCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int64_t c1 = platform::monotonicTicks();
    const int64_t t1 = platform::timeStampCounter();
    // A 200th of a second is 5 ms: 5,000,000 ticks at a billion a second. The upper limit of ten
    // seconds leaves room for a busy machine.
    EXPECT_GE(c1 - c0, platform::monotonicFrequency / 200) << "5 ms in nanoseconds";
    EXPECT_LT(c1 - c0, platform::monotonicFrequency * 10);
    EXPECT_GT(t1, t0);
}

TEST(LastErrorTest, TakeReturnsTheLatestMessageAndClears)
{
    platform::takeLastError();
    EXPECT_FALSE(platform::hasLastError());
    platform::setLastError("first");
    platform::setLastError("second");
    EXPECT_TRUE(platform::hasLastError());
    EXPECT_EQ(platform::takeLastError(), "second");
    EXPECT_FALSE(platform::hasLastError());
    EXPECT_EQ(platform::takeLastError(), "");
}

} // namespace
