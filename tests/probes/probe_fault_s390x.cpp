// The fault probe's faulting routines for s390x, each with a frame of its
// own that saves its return address in its caller's save area, keeps the
// back chain and sets the frame pointer as compiled code does, and its
// floating-point words: the floating-point control register's exception
// masks and rounding mode, and its flags and data-exception code. The
// floating-point exceptions stay masked; integer division by zero traps.
#include "probes/probe_fault.h"
#include "probes/probe_fault_elf.h"

__asm__(R"(
        .macro  enterFrame
        stmg    %r11, %r15, 88(%r15)
        lgr     %r1, %r15
        lay     %r15, -160(%r15)
        stg     %r1, 0(%r15)
        lgr     %r11, %r15
        .endm
        .macro  leaveFrame
        lmg     %r11, %r15, 248(%r15)
        br      %r14
        .endm

        faulting readThroughBadPointer
        lghi    %r1, 16
readThroughBadPointer_fault:
        l       %r2, 0(%r1)
        endFaulting readThroughBadPointer

        faulting writeThroughBadPointer
        lghi    %r1, 16
        lhi     %r0, 1
writeThroughBadPointer_fault:
        st      %r0, 0(%r1)
        endFaulting writeThroughBadPointer

        faulting divideIntegerByZero
        lghi    %r1, 0
        lghi    %r3, 1000
divideIntegerByZero_fault:
        dsgr    %r2, %r1
        endFaulting divideIntegerByZero

        # All zero bits are no instruction.
        faulting executeIllegalInstruction
executeIllegalInstruction_fault:
        .long   0
        endFaulting executeIllegalInstruction

        # Setting the system mask is not for the problem state.
        faulting executePrivilegedInstruction
executePrivilegedInstruction_fault:
        ssm     0(%r15)
        endFaulting executePrivilegedInstruction
)");

namespace probe {

constexpr FloatingPointRegister CONTROL_REGISTER = {.controlBits = 0xFF000007,
                                                    .statusBits = 0x00FFFF00,
                                                    .probeControl = 1};

std::span<const FaultMode> cpuFaults() {
  static constexpr FaultMode faults[] = {{"integer-divide", divideIntegerByZero}};
  return faults;
}

FloatingPointWords floatingPointWords() { return CONTROL_REGISTER.words(__builtin_s390_efpc()); }
void loadProbeFloatingPointControl() { __builtin_s390_sfpc(CONTROL_REGISTER.probeControl); }

}  // namespace probe
