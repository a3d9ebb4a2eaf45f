// Processor identification for the console's "cpu" command and the
// measurement of the time-stamp-counter rate the frame timing divides by.
#pragma once

#include <cstdint>

// What the processor says it is, filled by identifyCpu.
struct CpuInfo {
    char vendor[13]; // CPUID leaf 0: EBX, EDX, ECX
    char brand[49];  // leaves 0x80000002..4; empty when the processor has none
};

extern CpuInfo cpuInfo;

// The instruction identifyCpu queries; tests pass a made-up processor.
typedef bool (*CpuidQuery)(uint32_t leaf, uint32_t registers[4]);

void identifyCpu();
void identifyCpu(CpuidQuery query, CpuInfo &info);

// Time-stamp-counter ticks per second, measured against the monotonic clock
// over a busy loop of 1,000,000 steps (a few milliseconds).
int64_t measureClock();
