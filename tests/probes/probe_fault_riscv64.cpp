// The fault probe's faulting routines for riscv64 (ELF), each with a frame
// of its own, and its floating-point words: fcsr's rounding mode (bits 5 to
// 7) and its exception flags (bits 0 to 4). Integer division by zero gives
// a result here, and the processor has no floating-point traps.
#include "probes/probe_fault.h"

__asm__(R"(
        .pushsection .text
        .macro  faulting name
        .globl  \name
        .type   \name, @function
\name:
        addi    sp, sp, -16
        sd      ra, 8(sp)
        sd      s0, 0(sp)
        addi    s0, sp, 16
        .endm
        .macro  endFaulting name
        ld      ra, 8(sp)
        ld      s0, 0(sp)
        addi    sp, sp, 16
        ret
        .size   \name, .-\name
        .endm

        # 16: an address in the page that no process maps.
        faulting readThroughBadPointer
        li      a5, 16
readThroughBadPointer_fault:
        lw      a0, 0(a5)
        endFaulting readThroughBadPointer

        faulting writeThroughBadPointer
        li      a5, 16
        li      a4, 1
writeThroughBadPointer_fault:
        sw      a4, 0(a5)
        endFaulting writeThroughBadPointer

        # All zero bits are no instruction.
        faulting executeIllegalInstruction
executeIllegalInstruction_fault:
        .4byte  0
        endFaulting executeIllegalInstruction

        # The machine status register is not for user mode.
        faulting executePrivilegedInstruction
executePrivilegedInstruction_fault:
        csrr    a0, mstatus
        endFaulting executePrivilegedInstruction
        .popsection
)");

namespace probe {
namespace {

constexpr std::uint32_t ROUNDING_MODE = 0xE0;
constexpr std::uint32_t EXCEPTION_FLAGS = 0x1F;
constexpr std::uint32_t ROUND_TOWARD_ZERO = 1u << 5;

std::uint32_t readFcsr() {
  std::uint32_t fcsr;
  __asm__ volatile("frcsr %0" : "=r"(fcsr));
  return fcsr;
}

}  // namespace

std::uint32_t floatingPointControl() { return readFcsr() & ROUNDING_MODE; }
std::uint32_t floatingPointStatus() { return readFcsr() & EXCEPTION_FLAGS; }
void loadProbeFloatingPointControl() { __asm__ volatile("fscsr %0" : : "r"(ROUND_TOWARD_ZERO)); }

std::span<const FaultMode> cpuFaults() { return {}; }

}  // namespace probe
