// String: growth rule, assignment and appending, the formatter's conversions,
// replacement counting, trimming and concatenation.
#include "core/String.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <string>

namespace {

TEST(StringGrowth, CapacityFollowsTheDoublingRule)
{
    // Capacity starts at 32. Growth begins when the text with its terminator would reach the
    // capacity, but doubling stops as soon as they fit. So 31 characters need 32 bytes and move to
    // 64, 63 characters fill 64 exactly, and 64 characters need 65 bytes and go on to 128.
    struct Case {
        const char *operation;
        unsigned characters;
        unsigned expectedCapacity;
    } cases[] = {
        {"assign", 30, 32},  // 31 bytes fit
        {"assign", 31, 64},  // 32 bytes would fill the last byte
        {"assign", 63, 64},  // doubling stops once the 64 bytes fit
        {"assign", 64, 128}, // doubles twice
        {"append", 31, 64},  {"append", 100, 128},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.characters));
        std::string text(c.characters, 'x');
        String s;
        // On an empty string both operations must follow the same growth rule, so each starts from
        // a new String.
        if (std::string(c.operation) == "assign")
            s.assign(text.c_str());
        else
            s.append(text.c_str());
        EXPECT_EQ(s.capacity, c.expectedCapacity);
        EXPECT_EQ(s.length, c.characters);
        EXPECT_EQ(std::string(s.data), text);
    }
}

TEST(StringGrowth, AppendKeepsTheTextAcrossGrowth)
{
    // The pieces add up to 390 characters (10 of 7 and 40 of 8), so the buffer is outgrown several
    // times and the earlier text must be carried over each time.
    String s;
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        std::string piece = "piece" + std::to_string(i) + ";";
        s.append(piece.c_str());
        expected += piece;
    }
    EXPECT_EQ(std::string(s.data, s.length), expected);
    EXPECT_EQ(s.length, expected.size());
    // Strictly greater, because the terminator needs a byte beyond the text.
    EXPECT_GT(s.capacity, s.length);
}

TEST(StringGrowth, AssignReusesABufferThatFits)
{
    String s;
    // Forty characters force the capacity to 64; the shorter text must then go into the same
    // buffer, without reallocating or shrinking.
    s.assign(std::string(40, 'a').c_str());
    const char *buffer = s.data;
    s.assign("short");
    EXPECT_EQ(s.data, buffer);
    EXPECT_EQ(s.capacity, 64u);
    EXPECT_STREQ(s.data, "short");
}

TEST(StringGrowth, ExplicitCapacityIsUsedAsGiven)
{
    // Doubling starts from the given capacity, so this string goes from 8 to 16 and never jumps to
    // the default 32.
    String s(8);
    EXPECT_EQ(s.capacity, 8u);
    s.append("1234567"); // 8 bytes would fill the buffer
    EXPECT_EQ(s.capacity, 16u);
    EXPECT_STREQ(s.data, "1234567");
}

// The text of an operation may be this string's own buffer, which may move.
TEST(StringAliasing, OwnTextAsArgument)
{
    String s;
    s.assign(std::string(20, 'a').c_str());
    // Forty characters do not fit in 32 bytes, so the storage is replaced while it is also the
    // source; the old text must stay readable until it has been copied.
    s.append(s); // grows while reading from itself
    EXPECT_EQ(std::string(s.data), std::string(40, 'a'));

    s.assign("0123456789");
    // Here the text fits, so source and destination overlap in one buffer, four bytes apart, and
    // the copy has to tolerate that.
    s.assign(s.data + 4);
    EXPECT_STREQ(s.data, "456789");

    s.assign("abcabc");
    // The result still fits in the buffer, so writing it in place would alter the pattern and the
    // replacement while they are in use. Both must keep their original text until the last match
    // is done.
    EXPECT_EQ(s.replace(s.data + 3, s.data),
              2u); // pattern "abc" and replacement "abcabc" are its own
    EXPECT_STREQ(s.data, "abcabcabcabc");
}

TEST(StringCopy, CopiesAreDeepAndKeepTheCapacity)
{
    // A capacity other than the default shows that the copy takes over the source's capacity and
    // does not recompute one from the five characters.
    String a(100);
    a.assign("hello");
    String b(a);
    EXPECT_EQ(b.capacity, 100u);
    EXPECT_EQ(b.length, 5u);
    EXPECT_NE(b.data, a.data);
    b.append(" world");
    EXPECT_STREQ(a.data, "hello");
    EXPECT_STREQ(b.data, "hello world");

    String c;
    c = b;
    EXPECT_STREQ(c.data, "hello world");
    // Moving must leave the source empty but able to take new text, which the append to it below
    // confirms.
    String moved(std::move(c));
    EXPECT_STREQ(moved.data, "hello world");
    EXPECT_EQ(c.length, 0u); // the moved-from string stays usable
    c.append("again");
    EXPECT_STREQ(c.data, "again");
}

TEST(StringFormat, Conversions)
{
    // Each format call sits in a lambda without captures, since variadic arguments cannot be
    // stored in a table. An unsupported character after the percent sign is dropped together with
    // it and takes no argument: in "%5d|%d" the 5 disappears, the d is plain text and the 7 goes
    // to the second conversion.
    struct Case {
        const char *name;
        void (*format)(String &);
        const char *expected;
    } cases[] = {
        {"floats", [](String &s) { s.appendFormat("(%f, %f, %f)", 1.0, 2.5, -3.0); },
         "(1.000000, 2.500000, -3.000000)"},
        {"percent", [](String &s) { s.appendFormat("%d%%", 5); }, "5%"},
        {"width dropped, no argument consumed", [](String &s) { s.appendFormat("%5d|%d", 7); },
         "d|7"},
        {"unknown conversion", [](String &s) { s.appendFormat("a%qb%s", "c"); }, "abc"},
        {"hex", [](String &s) { s.appendFormat("%x %X %x", 255, 0xBEEF, -1); }, "ff BEEF ffffffff"},
        {"negative int", [](String &s) { s.appendFormat("%d", -2147483647 - 1); }, "-2147483648"},
        {"text", [](String &s) { s.appendFormat("[%s][%s]", "GL_ARB_multitexture", ""); },
         "[GL_ARB_multitexture][]"},
        {"trailing percent", [](String &s) { s.appendFormat("100%"); }, "100"},
        {"no conversions", [](String &s) { s.appendFormat("plain text"); }, "plain text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        String s;
        // The text already present shows that formatting appends and does not overwrite.
        s.append(">");
        c.format(s);
        EXPECT_EQ(std::string(s.data), std::string(">") + c.expected);
        EXPECT_EQ(s.length, 1 + std::string(c.expected).size());
    }
}

TEST(StringFormat, HugeFloatsAreFormattedInFull)
{
    for (double value : {1e300, -DBL_MAX, DBL_MAX}) {
        // The longest case, -DBL_MAX, takes 317 characters: a sign, 309 digits, the point and six
        // decimals. The reference therefore fits.
        char expected[400];
        snprintf(expected, sizeof expected, "%f", value);
        // Confirms that every value really is a long one, so the test cannot pass on short output
        // by mistake.
        ASSERT_GT(std::string(expected).size(), 256u);
        String s;
        s.appendFormat("<%f>", value);
        EXPECT_EQ(std::string(s.data), std::string("<") + expected + ">");
    }
}

TEST(StringReplace, CountsAndResults)
{
    // After a match the search resumes behind it: in "aaa" the match at 0 leaves a single "a",
    // which gives "ba". An empty pattern must return 0 at once, as it would otherwise match
    // without advancing.
    struct Case {
        const char *text, *pattern, *replacement;
        unsigned count;
        const char *expected;
    } cases[] = {
        {"aaaa", "aa", "b", 2, "bb"}, // non-overlapping, left to right
        {"aaa", "aa", "b", 1, "ba"},
        {"a b ", " ", "\r\n", 2, "a\r\nb\r\n"}, // the last character too
        {"x.y.z", ".", "", 2, "xyz"},
        {"same", "am", "AM", 1, "sAMe"},
        {"abc", "abcd", "x", 0, "abc"}, // longer than the text
        {"abc", "", "x", 0, "abc"},     // an empty pattern occurs nowhere
        {"", "a", "b", 0, ""},
        {"hello", "z", "y", 0, "hello"},
        {"%s and %s", "%s", "<text>", 2, "<text> and <text>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        String s;
        s.assign(c.text);
        EXPECT_EQ(s.replace(c.pattern, c.replacement), c.count);
        EXPECT_EQ(std::string(s.data), c.expected);
        // Building a std::string from the data stops at the terminator, so the stored length needs
        // a check of its own.
        EXPECT_EQ(s.length, std::string(c.expected).size());
    }
}

TEST(StringReplace, CapacityDescribesTheBufferInUse)
{
    String s;
    s.assign(std::string(30, 'a').c_str());
    // The recorded capacity must follow the new buffer; a stale 32 would make later operations
    // misjudge the room they have.
    EXPECT_EQ(s.replace("a", "bb"), 30u); // 60 characters: grows to 64
    EXPECT_EQ(s.capacity, 64u);
    EXPECT_EQ(std::string(s.data), std::string(60, 'b'));

    EXPECT_EQ(s.replace("bb", "c"), 30u); // shrinks in place, keeps the buffer
    EXPECT_EQ(s.capacity, 64u);
    EXPECT_EQ(std::string(s.data), std::string(30, 'c'));

    String fits;
    fits.assign("a-b");
    EXPECT_EQ(fits.replace("-", "=="), 1u); // longer, but still fits in 32
    EXPECT_EQ(fits.capacity, 32u);
    EXPECT_STREQ(fits.data, "a==b");
}

TEST(StringTrimRight, RemovesOnlyTrailingSetCharacters)
{
    // The set is a collection of characters, not a suffix: in "a \r b \r" the trailing carriage
    // return and space both go, in whatever order they stand, and trimming stops at the b. Text
    // made up only of set characters must end as an empty string.
    struct Case {
        const char *text, *set, *expected;
    } cases[] = {
        {"\r\n\r\n", "\r\n", ""},
        {"line\r\n", "\r\n", "line"},
        {"a \r b \r", " \r", "a \r b"},
        {"keep", "xyz", "keep"},
        {"", " ", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        String s;
        s.assign(c.text);
        s.trimRight(c.set);
        EXPECT_EQ(std::string(s.data), c.expected);
        EXPECT_EQ(s.length, std::string(c.expected).size());
    }
}

TEST(StringConcatenation, AllThreeForms)
{
    String a, b;
    a.assign("frame ");
    b.assign("rate");
    // Each form must build a new string; the checks on a and b at the end show that the operands
    // keep their text.
    String ab = a + b;
    String ac = a + "time";
    String cb = "bit " + b;
    EXPECT_STREQ(ab.data, "frame rate");
    EXPECT_STREQ(ac.data, "frame time");
    EXPECT_STREQ(cb.data, "bit rate");
    EXPECT_STREQ(a.data, "frame ");
    EXPECT_STREQ(b.data, "rate");

    String empty;
    // Even with nothing to join, the result must hold a terminated empty string that can be read.
    String both = empty + "";
    EXPECT_EQ(both.length, 0u);
    EXPECT_STREQ(both.data, "");
}

} // namespace
