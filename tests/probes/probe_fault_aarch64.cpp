// The fault probe's faulting routines for arm64. arm64 has no x87 unit, and
// its integer division by zero gives 0 without a fault: neither division
// mode exists here. A program cannot step itself either (only a debugger
// sets the single-step bit), so its trap is a breakpoint (BRK), which the
// filter declines.
#include "probes/probe_fault.h"
#include "probes/probe_fault_elf.h"

__asm__(R"(
        .macro  enterFrame
        stp     x29, x30, [sp, #-16]!
        mov     x29, sp
        .endm
        .macro  leaveFrame
        ldp     x29, x30, [sp], #16
        ret
        .endm

        faulting readThroughBadPointer
        adrp    x0, probeBadPointer
        ldr     x0, [x0, :lo12:probeBadPointer]
readThroughBadPointer_fault:
        ldr     w0, [x0]
        endFaulting readThroughBadPointer

        faulting writeThroughBadPointer
        adrp    x0, probeBadPointer
        ldr     x0, [x0, :lo12:probeBadPointer]
        mov     w1, #1
writeThroughBadPointer_fault:
        str     w1, [x0]
        endFaulting writeThroughBadPointer

        faulting executeIllegalInstruction
executeIllegalInstruction_fault:
        udf     #0
        endFaulting executeIllegalInstruction

        // A register of the kernel's (EL1), which user code may not read.
        faulting executePrivilegedInstruction
executePrivilegedInstruction_fault:
        mrs     x0, sctlr_el1
        endFaulting executePrivilegedInstruction

        faulting executeBreakpoint
executeBreakpoint_fault:
        brk     #0
        endFaulting executeBreakpoint
)");

namespace probe {
namespace {

// FPCR's rounding mode, bits 22 and 23: 3 rounds toward zero.
constexpr std::uint32_t FPCR_ROUND_TOWARD_ZERO = 3u << 22;

}  // namespace

std::span<const FaultMode> cpuFaults() {
  static constexpr FaultMode faults[] = {{"breakpoint", executeBreakpoint}};
  return faults;
}

FloatingPointWords floatingPointWords() { return {__builtin_aarch64_get_fpcr(), __builtin_aarch64_get_fpsr()}; }
void loadProbeFloatingPointControl() { __builtin_aarch64_set_fpcr(FPCR_ROUND_TOWARD_ZERO); }

}  // namespace probe
