// The command line: accepted options and the usage errors.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CommandLineResult parse(std::vector<std::string> words, CommandLine &options)
{
    words.insert(words.begin(), "lighting-demo");
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    return parseCommandLine(int(words.size()), argv.data(), options);
}

} // namespace

TEST(CommandLine, ReadsEveryOption)
{
    CommandLine options;
    ASSERT_EQ(parse({"--settings", "/tmp/s", "--batch", "--frames", "12", "--fixed-step=0.02",
                     "--fullscreen"},
                    options),
              COMMANDLINE_RUN);
    EXPECT_EQ(options.settingsFile, "/tmp/s");
    EXPECT_TRUE(options.batch);
    EXPECT_EQ(options.frames, 12);
    EXPECT_FLOAT_EQ(options.fixedStep, 0.02f);
    EXPECT_EQ(options.fullscreen, 1);

    CommandLine plain;
    ASSERT_EQ(parse({"--windowed"}, plain), COMMANDLINE_RUN);
    EXPECT_EQ(plain.fullscreen, 0);
    EXPECT_FALSE(plain.batch);
    EXPECT_EQ(plain.frames, 0);
}

TEST(CommandLine, HelpAndVersionEndTheProgram)
{
    CommandLine options;
    testing::internal::CaptureStdout();
    EXPECT_EQ(parse({"--help"}, options), COMMANDLINE_EXIT);
    EXPECT_EQ(parse({"--version"}, options), COMMANDLINE_EXIT);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("--fixed-step SECONDS"), std::string::npos);
    EXPECT_NE(out.find("lighting-demo "), std::string::npos);
}

TEST(CommandLine, RejectsUnknownAndMalformedOptions)
{
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},          {"frames"},           {"--frames"},
        {"--frames", "0"},    {"--frames", "-3"},   {"--frames", "10x"},
        {"--fixed-step", "0"}, {"--fixed-step", "nan"}, {"--fixed-step", "abc"},
        {"--settings", ""},   {"--batch=1"},        {"--windowed", "--fullscreen"},
    };
    for (const auto &words : bad) {
        CommandLine options;
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse(words, options), COMMANDLINE_ERROR) << words[0];
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Usage: lighting-demo"), std::string::npos) << words[0];
    }
}
