// The instructions that readProcessorReport executes, owned by
// processor_features.cpp: only it and the hooks of
// processor_features_testing.cpp include this header (tools/static-checks.sh
// checks that).
#pragma once

#include <cstdint>

namespace kelb {

// EAX to EDX, as CPUID leaves them.
struct CpuidRegisters {
  std::uint32_t eax = 0;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
};

struct ProcessorInstructions {
  // CPUID of a leaf and sub-leaf; false, and the registers untouched, for a
  // leaf above the highest the processor has.
  bool (*cpuid)(std::uint32_t leaf, std::uint32_t subleaf, CpuidRegisters& registers);
  // XGETBV of XCR0, which faults where the operating system has not enabled it.
  std::uint64_t (*readXcr0)();
};

namespace processor_features_state {

extern ProcessorInstructions instructions;

}  // namespace processor_features_state
}  // namespace kelb
