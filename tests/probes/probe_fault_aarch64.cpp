// The fault probe's faulting routines for arm64 (ELF). arm64 has no x87
// unit, and its integer division by zero gives 0 without a fault: neither
// division mode exists here. A program cannot step itself either (only a
// debugger sets the single-step bit), so its trap is a breakpoint (BRK),
// which the filter declines.
#include "probes/probe_fault.h"

extern "C" {
int* volatile probeBadPointer = reinterpret_cast<int*>(16);
void executeBreakpoint();
}

__asm__(R"(
        .pushsection .text
        .macro  faulting name
        .globl  \name
        .type   \name, %function
\name:
        stp     x29, x30, [sp, #-16]!
        mov     x29, sp
        .endm
        .macro  endFaulting name
        ldp     x29, x30, [sp], #16
        ret
        .size   \name, .-\name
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
        .popsection
)");

namespace probe {

std::span<const FaultMode> cpuFaults() {
  static constexpr FaultMode faults[] = {{"breakpoint", executeBreakpoint}};
  return faults;
}

namespace {

// FPCR's rounding mode, bits 22 and 23: 3 rounds toward zero.
constexpr std::uint64_t FPCR_ROUND_TOWARD_ZERO = 3u << 22;

}  // namespace

std::uint32_t floatingPointControl() {
  std::uint64_t fpcr;
  __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
  return static_cast<std::uint32_t>(fpcr);
}

std::uint32_t floatingPointStatus() {
  std::uint64_t fpsr;
  __asm__ volatile("mrs %0, fpsr" : "=r"(fpsr));
  return static_cast<std::uint32_t>(fpsr);
}

void loadProbeFloatingPointControl() { __asm__ volatile("msr fpcr, %0" : : "r"(FPCR_ROUND_TOWARD_ZERO)); }

}  // namespace probe
