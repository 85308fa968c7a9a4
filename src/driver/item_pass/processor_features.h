// What the processor and the operating system let the item-pass kernels use,
// asked of the processor itself (CPUID, and XGETBV for the register state the
// operating system saves), the same way on Linux and on Windows.
#pragma once

#include <cstdint>

namespace kelb {

// The answers of CPUID leaf 1 (ECX), leaf 7 sub-leaf 0 (EBX) and of XGETBV
// for XCR0; xcr0 is only read when leaf 1 says the operating system enabled
// XGETBV.
struct ProcessorReport {
  std::uint32_t leaf1Ecx = 0;
  std::uint32_t leaf7Ebx = 0;
  std::uint64_t xcr0 = 0;
};

// True when the report shows AVX-512F and AVX-512BW, and an operating system
// that saves the SSE, AVX, opmask and both ZMM parts of the registers on a
// task switch: without that, the upper halves of the registers, or the
// opmasks, would be lost between any two instructions.
bool avx512bwUsable(const ProcessorReport& report);

// This processor's report.
ProcessorReport readProcessorReport();

// EAX to EDX, as CPUID leaves them.
struct CpuidRegisters {
  std::uint32_t eax = 0;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
};

// The instructions readProcessorReport executes, through which a test gives
// answers of its own.
struct ProcessorInstructions {
  // CPUID of a leaf and sub-leaf; false, and the registers untouched, for a
  // leaf above the highest the processor has.
  bool (*cpuid)(std::uint32_t leaf, std::uint32_t subleaf, CpuidRegisters& registers);
  // XGETBV of XCR0, which faults where the operating system has not enabled it.
  std::uint64_t (*readXcr0)();
};

}  // namespace kelb
