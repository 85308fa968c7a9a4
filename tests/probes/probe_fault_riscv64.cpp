// The fault probe's faulting routines for riscv64, each with a frame of its
// own, and its floating-point words: fcsr's rounding mode (bits 5 to 7) and
// its exception flags (bits 0 to 4). Integer division by zero gives a result
// here, and the processor has no floating-point traps.
#include "probes/probe_fault.h"
#include "probes/probe_fault_elf.h"

__asm__(R"(
        .macro  enterFrame
        addi    sp, sp, -16
        sd      ra, 8(sp)
        sd      s0, 0(sp)
        addi    s0, sp, 16
        .endm
        .macro  leaveFrame
        ld      ra, 8(sp)
        ld      s0, 0(sp)
        addi    sp, sp, 16
        ret
        .endm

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
)");

namespace probe {

constexpr FloatingPointRegister FCSR = {.controlBits = 0xE0, .statusBits = 0x1F, .probeControl = 1u << 5};

std::span<const FaultMode> cpuFaults() { return {}; }

FloatingPointWords floatingPointWords() {
  std::uint32_t fcsr;
  __asm__ volatile("frcsr %0" : "=r"(fcsr));
  return FCSR.words(fcsr);
}

void loadProbeFloatingPointControl() { __asm__ volatile("fscsr %0" : : "r"(FCSR.probeControl)); }

}  // namespace probe
