// The fault probe's faulting routines for ppc64le (ELFv2), each with a frame
// of its own that saves its return address in its caller's frame as compiled
// code does, and its floating-point words: the FPSCR's rounding mode, its
// non-IEEE mode and its exception enable bits (the low byte), and its
// exception bits (the top 13 of the low word). Integer division by zero gives
// a result here, and the floating-point exceptions stay disabled.
#include <bit>

#include "probes/probe_fault.h"
#include "probes/probe_fault_elf.h"

__asm__(R"(
        .macro  enterFrame
        mflr    0
        std     0, 16(1)
        stdu    1, -32(1)
        .endm
        .macro  leaveFrame
        addi    1, 1, 32
        ld      0, 16(1)
        mtlr    0
        blr
        .endm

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
)");

namespace probe {

constexpr FloatingPointRegister FPSCR = {.controlBits = 0xFF, .statusBits = 0xFFF80000, .probeControl = 1};

std::span<const FaultMode> cpuFaults() { return {}; }

// The FPSCR is the low word of the bits of the double that mffs gives, and
// that mtfsf takes.
FloatingPointWords floatingPointWords() {
  return FPSCR.words(static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(__builtin_mffs())));
}

void loadProbeFloatingPointControl() {
  __builtin_mtfsf(0xFF, std::bit_cast<double>(std::uint64_t{FPSCR.probeControl}));
}

}  // namespace probe
