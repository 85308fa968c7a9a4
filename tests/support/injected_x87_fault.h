// A fault injected into kelb's own code where the driver has just opened
// kelb.out, for the tests of what a fault leaves of the x87 unit: the control
// word the faulting code loads first, each fault's instructions (the same
// bytes in 32-bit and 64-bit mode) and the words expected where the thread
// resumes and where the run-time error is raised.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/fault_probe.h"

namespace kelb::test {

// Rounding toward zero, zero divide and invalid operation unmasked: a word
// that no reset of the unit gives.
inline constexpr std::uint16_t FAULTING_CONTROL_WORD = 0x1F32;

// Bit 6 of the control word is reserved and may read back as 1.
inline std::uint16_t withoutReservedBit(unsigned controlWord) {
  return static_cast<std::uint16_t>(controlWord & ~0x40u);
}

// A mode of FLOATING_POINT_CASES as instructions.
inline std::vector<std::uint8_t> faultInstructions(const std::string& mode) {
  if (mode == "integer-divide") return {0x31, 0xC9, 0xF7, 0xF1};                // xor ecx,ecx; div ecx
  if (mode == "x87-divide") return {0xD9, 0xE8, 0xD9, 0xEE, 0xDE, 0xF9, 0x9B};  // fld1; fldz; fdivp; fwait
  return {};
}

// The thread resumes with the x87 unit as the faulting code had it; the
// run-time error sees it so for an integer fault, reset for a floating-point
// one, with no exception flag left over.
inline void expectWordsAfterFault(const FloatingPointCase& fault, std::uint16_t controlWordAtResume,
                                  std::uint16_t controlWordAtError, std::uint16_t statusWordAtError) {
  EXPECT_EQ(withoutReservedBit(controlWordAtResume), FAULTING_CONTROL_WORD) << "where the thread resumed";
  EXPECT_EQ(withoutReservedBit(controlWordAtError), fault.controlWordAtError) << "at the run-time error";
  EXPECT_EQ(statusWordAtError & 0xBFu, 0u) << "at the run-time error";
}

}  // namespace kelb::test
