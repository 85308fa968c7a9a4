// The fault probe's faulting routines for ppc64le (ELFv2), each with a frame
// of its own that saves its return address in its caller's frame as compiled
// code does, and its floating-point words: the FPSCR's rounding mode, its
// non-IEEE mode and its exception enable bits (the low byte), and its
// exception bits (the top 13 of the low word). Integer division by zero gives
// a result here, and the floating-point exceptions stay disabled.
#include "probes/probe_fault.h"

#include <cstring>

__asm__(R"(
        .pushsection .text
        .macro  faulting name
        .globl  \name
        .type   \name, @function
\name:
        mflr    0
        std     0, 16(1)
        stdu    1, -32(1)
        .endm
        .macro  endFaulting name
        addi    1, 1, 32
        ld      0, 16(1)
        mtlr    0
        blr
        .size   \name, .-\name
        .endm

        # 16: an address in the page that no process maps.
        faulting readThroughBadPointer
        li      9, 16
readThroughBadPointer_fault:
        lwz     3, 0(9)
        endFaulting readThroughBadPointer

        faulting writeThroughBadPointer
        li      9, 16
        li      10, 1
writeThroughBadPointer_fault:
        stw     10, 0(9)
        endFaulting writeThroughBadPointer

        # All zero bits are no instruction.
        faulting executeIllegalInstruction
executeIllegalInstruction_fault:
        .long   0
        endFaulting executeIllegalInstruction

        faulting executePrivilegedInstruction
executePrivilegedInstruction_fault:
        mfmsr   3
        endFaulting executePrivilegedInstruction
        .popsection
)");

namespace probe {
namespace {

constexpr std::uint32_t CONTROL_BITS = 0xFF;
constexpr std::uint32_t EXCEPTION_BITS = 0xFFF80000;
constexpr std::uint64_t ROUND_TOWARD_ZERO = 1;

std::uint32_t readFpscr() {
  double raw;
  __asm__ volatile("mffs %0" : "=d"(raw));
  std::uint64_t bits;
  std::memcpy(&bits, &raw, sizeof bits);
  return static_cast<std::uint32_t>(bits);
}

}  // namespace

std::uint32_t floatingPointControl() { return readFpscr() & CONTROL_BITS; }
std::uint32_t floatingPointStatus() { return readFpscr() & EXCEPTION_BITS; }

void loadProbeFloatingPointControl() {
  double raw;
  std::memcpy(&raw, &ROUND_TOWARD_ZERO, sizeof raw);
  __asm__ volatile("mtfsf 0xff, %0" : : "d"(raw));
}

std::span<const FaultMode> cpuFaults() { return {}; }

}  // namespace probe
