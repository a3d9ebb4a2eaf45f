// Tokenizer: the token rules on the command-line and map samples, rest(),
// tokens cut to the caller's buffer, and loading files.
#include "core/Tokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Reads from the tokenizer's current position and leaves it at the end, so a caller that wants the
// text again has to call rewind() first.
std::vector<std::string> tokensOf(Tokenizer &tokenizer, CharClass wordClass)
{
    std::vector<std::string> tokens;
    // next() is given no length, so the array has to offer the full bufferSize.
    char token[Tokenizer::bufferSize];
    while (tokenizer.next(token, wordClass))
        tokens.push_back(token);
    return tokens;
}

std::vector<std::string> tokensOf(const char *text, CharClass wordClass)
{
    Tokenizer tokenizer;
    tokenizer.setString(text);
    return tokensOf(tokenizer, wordClass);
}

TEST(TokenizerNext, TokenRules)
{
    using Tokens = std::vector<std::string>;
    // The cases pin down where a token ends. One that starts with a digit takes digits and dots
    // only, so "123abc" splits while "1.2.3" stays whole; one that starts with a letter keeps
    // later digits, as in "abc123def". Other characters stand alone, which separates the minus
    // from "064.5".
    struct Case {
        const char *text;
        // Decides whether dots and dashes belong to a word: "Demwall.Old-2" is one token as a
        // texture name and five as identifiers.
        CharClass wordClass;
        Tokens expected;
    } cases[] = {
        {"  set x 5", isIdentifierChar, {"set", "x", "5"}},
        {"-064.5,", isIdentifierChar, {"-", "064.5", ","}},
        {"Location=(X=1.5,Y=-2)",
         isIdentifierChar,
         {"Location", "=", "(", "X", "=", "1.5", ",", "Y", "=", "-", "2", ")"}},
        {"Demwall.Old-2", isTextureNameChar, {"Demwall.Old-2"}},
        {"Demwall.Old-2", isIdentifierChar, {"Demwall", ".", "Old", "-", "2"}},
        {"abc123def", isIdentifierChar, {"abc123def"}},
        {"123abc", isIdentifierChar, {"123", "abc"}},
        {"1.2.3", isIdentifierChar, {"1.2.3"}},
        {"\tBegin Map\r\n\"q\"+", isIdentifierChar, {"Begin", "Map", "\"", "q", "\"", "+"}},
        {"", isIdentifierChar, {}},
        {" \t\r\n ", isIdentifierChar, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tokensOf(c.text, c.wordClass), c.expected);
    }
}

TEST(TokenizerNext, FalseAtTheEndAndAfterIt)
{
    Tokenizer tokenizer;
    // The preset text shows that neither a failed next() nor a skipped token writes to the buffer.
    char token[Tokenizer::bufferSize] = "untouched";
    EXPECT_FALSE(tokenizer.next(token, isIdentifierChar)); // no text at all
    tokenizer.setString("one ");
    EXPECT_TRUE(tokenizer.next(nullptr, isIdentifierChar)); // a token may be skipped
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(tokenizer.next(token, isIdentifierChar));
    EXPECT_STREQ(token, "untouched");

    // Going back works even after the end was reached, and the text need not be set again.
    tokenizer.rewind();
    EXPECT_TRUE(tokenizer.next(token, isIdentifierChar));
    EXPECT_STREQ(token, "one");
}

TEST(TokenizerRest, MostRecentTokenAndEverythingAfterIt)
{
    Tokenizer tokenizer;
    tokenizer.setString("demoplay my demo.dem");
    char token[Tokenizer::bufferSize];
    ASSERT_TRUE(tokenizer.next(token, isIdentifierChar));
    ASSERT_TRUE(tokenizer.next(token, isIdentifierChar));
    EXPECT_STREQ(token, "my");
    ASSERT_TRUE(tokenizer.rest(token));
    // The result begins at the start of "my", not behind it, so a file name with spaces can be
    // recovered after its first word was read.
    EXPECT_STREQ(token, "my demo.dem");

    tokenizer.setString("demoplay   ");
    ASSERT_TRUE(tokenizer.next(token, isIdentifierChar));
    EXPECT_FALSE(tokenizer.next(token, isIdentifierChar));
    // The failed next() leaves no most recent token, so rest() does not fall back to "demoplay".
    EXPECT_FALSE(tokenizer.rest(token)); // no file name after the command
}

TEST(TokenizerLimits, LongTokensAreCutToTheBuffer)
{
    std::string word(300, 'w'), number(400, '7');
    std::string text = word + " " + number + " end";
    Tokenizer tokenizer;
    tokenizer.setString(text.c_str());

    char token[Tokenizer::bufferSize + 1];
    token[Tokenizer::bufferSize] = '#'; // a guard byte just past the caller's buffer
    ASSERT_TRUE(tokenizer.next(token, isIdentifierChar));
    // 255 characters and the terminating zero are stored; this number has to follow bufferSize if
    // that changes.
    EXPECT_EQ(std::string(token), word.substr(0, 255));
    ASSERT_TRUE(tokenizer.rest(token));
    EXPECT_EQ(std::string(token), text.substr(0, 255));
    // rest() did not move the position: the next token is the number, not a piece of the
    // 300-letter word.
    ASSERT_TRUE(tokenizer.next(token, isIdentifierChar));
    EXPECT_EQ(std::string(token), number.substr(0, 255));
    ASSERT_TRUE(tokenizer.next(token, isIdentifierChar)); // the cut part is not a token of its own
    EXPECT_STREQ(token, "end");
    EXPECT_EQ(token[Tokenizer::bufferSize], '#');
}

class TokenizerFile : public ::testing::Test {
protected:
    std::string path(const char *name) { return ::testing::TempDir() + name; }
};

TEST_F(TokenizerFile, ReadsTheWholeFileAsItIs)
{
    std::string file = path("tokenizer_sample.t3d");
    std::string contents = "Begin Map\r\nEnd Map\r\n";
    // Binary mode keeps "\r\n" as written, and the temporary stream closes at the end of this
    // statement, before the file is loaded.
    std::ofstream(file, std::ios::binary) << contents;

    Tokenizer tokenizer;
    ASSERT_TRUE(tokenizer.loadFile(file.c_str()));
    EXPECT_EQ(tokensOf(tokenizer, isIdentifierChar),
              (std::vector<std::string>{"Begin", "Map", "End", "Map"}));
    tokenizer.rewind();
    char all[Tokenizer::bufferSize];
    // rest() needs a most recent token. "Begin" starts at offset 0, so the result is the whole
    // file, whose 20 bytes fit uncut.
    ASSERT_TRUE(tokenizer.next(nullptr, isIdentifierChar));
    ASSERT_TRUE(tokenizer.rest(all));
    EXPECT_EQ(std::string(all), contents); // line ends are kept
    std::remove(file.c_str());
}

TEST_F(TokenizerFile, FailuresLeaveNoText)
{
    std::string empty = path("tokenizer_empty.txt");
    std::ofstream(empty, std::ios::binary).flush();
    struct Case {
        std::string path;
        bool loads;
    } cases[] = {
        {path("tokenizer_missing_file.t3d"), false},
        {::testing::TempDir(), false}, // a directory
        {empty, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        Tokenizer tokenizer;
        // Earlier text makes the check meaningful: a load must drop it whether it fails or
        // succeeds with an empty file.
        tokenizer.setString("previous text");
        EXPECT_EQ(tokenizer.loadFile(c.path.c_str()), c.loads);
        char token[Tokenizer::bufferSize];
        EXPECT_FALSE(tokenizer.next(token, isIdentifierChar));
        EXPECT_FALSE(tokenizer.rest(token));
    }
    std::remove(empty.c_str());
}

} // namespace
