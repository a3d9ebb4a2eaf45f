// Processor identification (vendor and brand texts from CPUID) and the
// measurement of the time-stamp-counter rate against the monotonic clock.
#include "console/CpuInfo.h"

#include "platform/Clock.h"
#include "platform/Cpu.h"

#include <cstring>

CpuInfo cpuInfo;

namespace {

// The four bytes of a register in memory order, as CPUID's texts are laid out.
void putRegister(char *destination, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        destination[i] = char((value >> (8 * i)) & 0xFF);
}

} // namespace

void identifyCpu()
{
    identifyCpu(platform::cpuid, cpuInfo);
}

void identifyCpu(CpuidQuery query, CpuInfo &info)
{
    memset(&info, 0, sizeof info);
    uint32_t r[4]; // EAX, EBX, ECX, EDX
    if (!query(0, r))
        return; // no CPUID: the record stays empty
    const uint32_t maxStandardLeaf = r[0];
    putRegister(info.vendor + 0, r[1]);
    putRegister(info.vendor + 4, r[3]);
    putRegister(info.vendor + 8, r[2]);
    info.vendor[12] = '\0';
    if (maxStandardLeaf < 1)
        return;

    if (!query(0x80000000u, r))
        return;
    const uint32_t maxExtendedLeaf = r[0];
    if (maxExtendedLeaf < 0x80000001u)
        return;
    // Each leaf gives 16 characters; the text is terminated after every
    // piece, so a processor with fewer leaves still has a proper string.
    for (uint32_t leaf = 0x80000002u; leaf <= 0x80000004u && leaf <= maxExtendedLeaf; ++leaf) {
        if (!query(leaf, r))
            return;
        char *piece = info.brand + 16 * (leaf - 0x80000002u);
        for (int i = 0; i < 4; ++i)
            putRegister(piece + 4 * i, r[i]);
        piece[16] = '\0';
    }
}

int64_t measureClock()
{
    const uint64_t frequency = uint64_t(platform::monotonicFrequency);
    const int64_t c0 = platform::monotonicTicks();
    const int64_t t0 = platform::timeStampCounter();
    int64_t c1, t1;
    // The counter lives in memory (volatile) so the compiler keeps the loop:
    // it is the measuring interval. Should the reference clock not have moved
    // at all over it, the loop runs again rather than divide by zero.
    do {
        volatile uint32_t counter = 0;
        while (counter < 1000000)
            counter = counter + 1;
        c1 = platform::monotonicTicks();
        t1 = platform::timeStampCounter();
    } while (c1 == c0);

    const uint64_t ticks = uint64_t(t1) - uint64_t(t0);
    const uint64_t elapsed = uint64_t(c1) - uint64_t(c0);
    // The product first, then the quotient, in unsigned 64 bits. With a
    // nanosecond reference clock that product overflows once the interval
    // passes a few seconds (a stopped or heavily preempted process); past
    // that point floating point gives the rate instead of a wrapped value.
    if (ticks <= UINT64_MAX / frequency) {
        const uint64_t rate = ticks * frequency / elapsed;
        return rate > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(rate);
    }
    const double rate = double(ticks) * double(frequency) / double(elapsed);
    return rate >= 9.2e18 ? INT64_MAX : int64_t(rate);
}
