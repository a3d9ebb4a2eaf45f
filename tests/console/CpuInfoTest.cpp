// Processor identification against made-up processors, and the clock
// measurement on the real one.
#include "console/CpuInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A processor described by its leaf-0 and extended-leaf answers. CpuidQuery
// is a plain function pointer, so the fake answers from this one record.
struct FakeProcessor {
    bool hasCpuid = true;
    uint32_t maxStandardLeaf = 0;
    // bytesAt reads twelve characters from here, so a shorter string must not be used when
    // hasCpuid is true.
    const char *vendor = "GenuineIntel";
    uint32_t maxExtendedLeaf = 0;
    std::string brand; // the 48 bytes of leaves 0x80000002..4, NUL padded
    // Leaves in the order they were asked for, including one that was answered with false.
    std::vector<uint32_t> asked;
};

FakeProcessor fake;

// Packs four characters with the first in the lowest byte, the way CPUID returns text in a
// register: "Genu" becomes 0x756E6547. The cast to unsigned char keeps a character above 0x7F from
// spreading sign bits over the bytes above it. The text needs no terminator, but four bytes must
// be readable.
uint32_t bytesAt(const char *text)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t((unsigned char)text[i]) << (8 * i);
    return value;
}

bool fakeCpuid(uint32_t leaf, uint32_t r[4])
{
    fake.asked.push_back(leaf);
    if (!fake.hasCpuid)
        return false;
    r[0] = r[1] = r[2] = r[3] = 0;
    if (leaf == 0) {
        r[0] = fake.maxStandardLeaf;
        r[1] = bytesAt(fake.vendor);
        // The vendor text runs through EBX, EDX, ECX, so its middle four characters go into r[3]
        // and the last four into r[2].
        r[3] = bytesAt(fake.vendor + 4);
        r[2] = bytesAt(fake.vendor + 8);
    } else if (leaf == 0x80000000u) {
        r[0] = fake.maxExtendedLeaf;
    } else if (leaf >= 0x80000002u && leaf <= 0x80000004u) {
        std::string brand = fake.brand;
        // Padding to 48 bytes keeps the reads below inside the string for a short brand. Leaf
        // 0x80000003 with i = 1, for example, reads from offset 16 + 4 = 20.
        brand.resize(48, '\0');
        for (int i = 0; i < 4; ++i)
            r[i] = bytesAt(brand.data() + 16 * (leaf - 0x80000002u) + 4 * i);
    }
    return true;
}

const char *const xeonBrand = "       Intel(R) Xeon(R) CPU E5-2690 0 @ 2.90GHz";

TEST(CpuInfoTest, IdentifiesWhatTheProcessorReports)
{
    // The expected leaves are part of each case, so a query beyond the reported maximum fails even
    // if the strings are right. With 0x80000003 as the maximum, two leaves of 16 bytes give the
    // first 32 characters, and the brand ends at "3200".
    const struct Case {
        const char *what;
        bool hasCpuid;
        uint32_t maxStandardLeaf, maxExtendedLeaf;
        std::string brand;
        const char *vendor, *expectedBrand;
        std::vector<uint32_t> asked;
    } cases[] = {
        {"no CPUID", false, 0, 0, "", "", "", {0}},
        {"highest standard leaf 0", true, 0, 0x80000004u, xeonBrand, "GenuineIntel", "", {0}},
        {"no extended leaves",
         true,
         13,
         0x80000000u,
         xeonBrand,
         "GenuineIntel",
         "",
         {0, 0x80000000u}},
        {"leaf 0x80000001 only",
         true,
         13,
         0x80000001u,
         xeonBrand,
         "GenuineIntel",
         "",
         {0, 0x80000000u}},
        {"garbage below the extended range",
         true,
         13,
         0x0000000Du,
         xeonBrand,
         "GenuineIntel",
         "",
         {0, 0x80000000u}},
        {"brand with leading spaces",
         true,
         13,
         0x80000008u,
         xeonBrand,
         "GenuineIntel",
         xeonBrand,
         {0, 0x80000000u, 0x80000002u, 0x80000003u, 0x80000004u}},
        {"two brand leaves",
         true,
         1,
         0x80000003u,
         "AMD Athlon(tm) 64 Processor 3200+ xxxxxxxxxxxxx",
         "AuthenticAMD",
         "AMD Athlon(tm) 64 Processor 3200",
         {0, 0x80000000u, 0x80000002u, 0x80000003u}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake = FakeProcessor();
        fake.hasCpuid = c.hasCpuid;
        fake.maxStandardLeaf = c.maxStandardLeaf;
        fake.maxExtendedLeaf = c.maxExtendedLeaf;
        // The case without CPUID expects an empty vendor, which is too short for bytesAt, so the
        // fake gets twelve filler characters instead.
        fake.vendor = c.hasCpuid ? c.vendor : "xxxxxxxxxxxx";
        fake.brand = c.brand;

        CpuInfo info;
        // No byte is zero, so a string that identifyCpu neither clears nor terminates fails the
        // comparisons below.
        memset(&info, 0x5A, sizeof info); // what an earlier run left
        identifyCpu(fakeCpuid, info);
        EXPECT_STREQ(info.vendor, c.vendor);
        EXPECT_STREQ(info.brand, c.expectedBrand);
        EXPECT_EQ(fake.asked, c.asked) << "the leaves queried";
    }
}

TEST(CpuInfoTest, RealProcessorHasAVendor)
{
#if defined(__i386__) || defined(__x86_64__)
    identifyCpu();
    // Twelve characters are three registers of four bytes; the brand limit of 48 is three leaves
    // of 16.
    EXPECT_EQ(strlen(cpuInfo.vendor), 12u) << cpuInfo.vendor;
    EXPECT_LE(strlen(cpuInfo.brand), 48u);
#else
    GTEST_SKIP() << "CPUID is an x86 instruction";
#endif
}

// A sanity check of the measurement, not a timing test: a positive rate
// that a second measurement repeats (the counter's rate is constant).
TEST(CpuInfoTest, ClockMeasurementsAgree)
{
    const int64_t first = measureClock();
    const int64_t second = measureClock();
    // Both rates must be positive before the division below means anything.
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const double ratio = double(first) / double(second);
    EXPECT_GT(ratio, 0.95) << first << " " << second;
    EXPECT_LT(ratio, 1.05) << first << " " << second;
}

} // namespace
