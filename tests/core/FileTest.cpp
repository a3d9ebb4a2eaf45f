// Input files: only regular files open, at once whatever stands at the path.
// Output files: written beside the target and renamed over it, or not at all.
#include "core/File.h"
#include "core/Tokenizer.h"
#include "tests/support/Fifo.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// SetUp clears whatever an interrupted earlier run left at the fixed folder name, so each test
// starts with an empty folder.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = ::testing::TempDir() + "veltra-file-test";
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string folder;
};

TEST_F(FileTest, OnlyRegularFilesOpenAndNothingElseMakesTheOpenWait)
{
    const std::string regular = folder + "/map.t3d", fifo = folder + "/fifo";
    ASSERT_TRUE(writeFile(regular, "Begin Map\n"));
    ASSERT_TRUE(makeFifo(fifo));
    const struct {
        std::string path;
        std::string reason; // empty: it opens
    } cases[] = {
        {regular, ""},
        {folder + "/missing", "No such file or directory"},
        {folder, "Is a directory"},
        {fifo, "not a regular file"},
        {"/dev/null", "not a regular file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // Both reasons are declared anew for each case, so a message left by one path cannot
        // satisfy the check of the next.
        std::string reason, tokenizerReason;
        FILE *file = nullptr;
        int first = EOF;
        bool loaded = false;
        // Opening a FIFO for reading normally blocks until a writer appears, so both opens run
        // inside the helper that checks they return without one. The lambda stores its results by
        // reference, and the checks on them follow afterwards.
        EXPECT_TRUE(returnsWithoutAWriter(c.path, [&] {
            file = openInputFile(c.path.c_str(), reason);
            if (file) {
                first = std::fgetc(file);
                std::fclose(file);
            }
            // The tokenizer must reach the same verdict as openInputFile on the same path and pass
            // on the same reason, which stays empty on success.
            Tokenizer tokenizer;
            loaded = tokenizer.loadFile(c.path.c_str(), &tokenizerReason);
        }));
        EXPECT_EQ(c.reason.empty(), file != nullptr) << reason;
        if (file)
            EXPECT_EQ('B', first) << "the stream reads as a plain blocking one";
        else
            EXPECT_EQ(c.reason, reason);
        EXPECT_EQ(c.reason.empty(), loaded);
        EXPECT_EQ(c.reason, tokenizerReason);
    }
}

} // namespace
