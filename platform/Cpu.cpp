// The processor identification instruction.
// Implemented: CPUID on x86 through <cpuid.h>, any leaf, sub-leaf 0; the
// physical memory through sysconf. Not
// implemented: other processors (cpuid returns false, the caller's record
// stays empty).
#include "platform/Cpu.h"

#include <unistd.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define VELTRA_HAS_CPUID 1
#endif

namespace platform {

bool cpuid(uint32_t leaf, uint32_t registers[4])
{
#ifdef VELTRA_HAS_CPUID
    // __get_cpuid would refuse leaves above the processor's maximum; the
    // caller checks the maximum itself, as the identification steps say, so
    // the instruction runs for any leaf. x86-64 always has it; on 32-bit x86
    // __get_cpuid_max tests the EFLAGS ID bit (and also gives 0 for a
    // processor whose highest leaf is 0, which then reads as having none).
#ifndef __x86_64__
    if (__get_cpuid_max(0, nullptr) == 0)
        return false;
#endif
    unsigned int a, b, c, d;
    __cpuid_count(leaf, 0, a, b, c, d);
    registers[0] = a;
    registers[1] = b;
    registers[2] = c;
    registers[3] = d;
    return true;
#else
    (void)leaf;
    registers[0] = registers[1] = registers[2] = registers[3] = 0;
    return false;
#endif
}

uint64_t physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
}

} // namespace platform
