/*
 * Asks the processor which instruction sets it has and which register state the operating system
 * saves, and decides whether AVX-512 code may run. readProcessorReport works through a replaceable
 * pair of functions, at first the real CPUID and XGETBV, and fills a plain report. avx512bwUsable
 * judges that report alone, without touching the processor.
 */
#include "driver/item_pass/processor_features.h"

#include <cpuid.h>

#include "driver/item_pass/item_pass_internal.h"

namespace kelb {
namespace {

constexpr std::uint32_t LEAF1_OSXSAVE = 1u << 27;
constexpr std::uint32_t LEAF7_AVX512F = 1u << 16;
constexpr std::uint32_t LEAF7_AVX512BW = 1u << 30;

// XCR0: the register state the operating system saves.
constexpr std::uint64_t XCR0_SSE = 1u << 1;
constexpr std::uint64_t XCR0_AVX = 1u << 2;
constexpr std::uint64_t XCR0_OPMASK = 1u << 5;
constexpr std::uint64_t XCR0_ZMM_HI256 = 1u << 6;
constexpr std::uint64_t XCR0_HI16_ZMM = 1u << 7;
constexpr std::uint64_t XCR0_AVX512 = XCR0_SSE | XCR0_AVX | XCR0_OPMASK | XCR0_ZMM_HI256 | XCR0_HI16_ZMM;

constexpr unsigned LEAF_FEATURES = 1;
constexpr unsigned LEAF_EXTENDED_FEATURES = 7;

// XGETBV as an instruction of its own, so that this file needs no
// instruction-set flag: the intrinsic would want -mxsave.
std::uint64_t readXcr0() {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  // ECX = 0 selects XCR0. Its upper half comes back in EDX, which is widened to 64 bits before the
  // shift, since shifting a 32-bit value by 32 is undefined.
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return std::uint64_t{high} << 32 | low;
}

bool executeCpuid(std::uint32_t leaf, std::uint32_t subleaf, CpuidRegisters& registers) {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_count(leaf, subleaf, &eax, &ebx, &ecx, &edx) == 0) return false;
  registers = {eax, ebx, ecx, edx};
  return true;
}

using processor_features_state::instructions;

}  // namespace

// Initialised at compile time, so a report asked for during another file's static initialisation
// already finds both functions.
constinit ProcessorInstructions processor_features_state::instructions = {executeCpuid, readXcr0};

bool avx512bwUsable(const ProcessorReport& report) {
  if ((report.leaf1Ecx & LEAF1_OSXSAVE) == 0) return false;
  const std::uint32_t wanted = LEAF7_AVX512F | LEAF7_AVX512BW;
  // Every wanted bit must be set, not just some: the XCR0 mask comes to 0xE6, so a value of 0x07,
  // with SSE and AVX state only, is refused.
  return (report.leaf7Ebx & wanted) == wanted && (report.xcr0 & XCR0_AVX512) == XCR0_AVX512;
}

ProcessorReport readProcessorReport() {
  ProcessorReport report;
  CpuidRegisters registers;
  // The report's fields start at zero, which reads as "not present", so a leaf that cannot be read
  // turns the feature off.
  if (!instructions.cpuid(LEAF_FEATURES, 0, registers)) return report;
  report.leaf1Ecx = registers.ecx;
  if (instructions.cpuid(LEAF_EXTENDED_FEATURES, 0, registers)) report.leaf7Ebx = registers.ebx;
  // XGETBV faults unless the operating system enabled it.
  if ((report.leaf1Ecx & LEAF1_OSXSAVE) != 0) report.xcr0 = instructions.readXcr0();
  return report;
}

}  // namespace kelb
