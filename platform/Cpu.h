// Processor identification instruction.
// Implemented: CPUID through <cpuid.h> on x86. Not implemented: other
// processors (cpuid reports that it is absent).
#pragma once

#include <cstdint>

namespace platform {

// Runs CPUID for leaf; registers receive EAX, EBX, ECX, EDX. False when the
// processor has no CPUID instruction.
bool cpuid(uint32_t leaf, uint32_t registers[4]);

// The machine's physical memory in bytes, 0 when the system does not say.
uint64_t physicalMemory();

} // namespace platform
