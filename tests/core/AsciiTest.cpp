// ASCII letter case: names compare the same whatever the locale, letters as
// lower case, every other byte as its unsigned value.
#include "core/Ascii.h"

#include <gtest/gtest.h>

#include <clocale>

TEST(Ascii, ComparesLettersAsLowerCaseAndOtherBytesAsTheyAre)
{
    struct Case {
        const char *a, *b;
        int sign; // of compareIgnoringCase(a, b)
    };
    const Case cases[] = {
        {"ShowFpsKey", "showfpskey", 0},
        {"", "", 0},
        {"a", "", 1},
        {"", "A", -1},
        {"Width", "Widths", -1},
        // '_' (0x5F) lies between 'Z' and 'a': with letters as lower case it
        // sorts before every letter (as upper case it would sort after them).
        {"a_", "AB", -1},
        {"A_", "ab", -1},
        {"[", "a", -1},
        // Bytes above 0x7F are no letters and count as unsigned values.
        {"\xC4", "\xE4", -1},
        {"\xE9", "z", 1},
        {"\xC9", "\xE9", -1},
    };
    std::setlocale(LC_ALL, "C.UTF-8"); // no locale may change the answers
    for (const Case &c : cases) {
        const int result = compareIgnoringCase(c.a, c.b);
        EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << '"' << c.a << "\" / \"" << c.b << '"';
        EXPECT_EQ(c.sign == 0, equalsIgnoringCase(c.a, c.b)) << c.a << " / " << c.b;
    }
    std::setlocale(LC_ALL, "C");
}

TEST(Ascii, LowersOnlyTheLettersAToZ)
{
    for (int c = 0; c < 256; c++) {
        const char ch = char(c);
        const char expected = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : ch;
        EXPECT_EQ(expected, asciiLower(ch)) << c;
    }
}
