// The fault probe's faulting routines for s390x (ELF), each with a frame of
// its own that saves its return address in its caller's save area, keeps
// the back chain and sets the frame pointer as compiled code does, and its floating-point words: the
// floating-point control register's exception masks and rounding mode, and
// its flags and data-exception code. The floating-point exceptions stay
// masked; integer division by zero traps.
#include "probes/probe_fault.h"

__asm__(R"(
        .pushsection .text
        .macro  faulting name
        .globl  \name
        .type   \name, @function
\name:
        stmg    %r11, %r15, 88(%r15)
        lgr     %r1, %r15
        lay     %r15, -160(%r15)
        stg     %r1, 0(%r15)
        lgr     %r11, %r15
        .endm
        .macro  endFaulting name
        lmg     %r11, %r15, 248(%r15)
        br      %r14
        .size   \name, .-\name
        .endm

        # 16: an address in the page that no process maps.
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
        .popsection
)");

namespace probe {
namespace {

constexpr std::uint32_t CONTROL_BITS = 0xFF000007;
constexpr std::uint32_t STATUS_BITS = 0x00FFFF00;
constexpr std::uint32_t ROUND_TOWARD_ZERO = 1;

std::uint32_t readFpc() {
  std::uint32_t word;
  __asm__ volatile("efpc %0" : "=d"(word));
  return word;
}

}  // namespace

std::uint32_t floatingPointControl() { return readFpc() & CONTROL_BITS; }
std::uint32_t floatingPointStatus() { return readFpc() & STATUS_BITS; }
void loadProbeFloatingPointControl() { __asm__ volatile("sfpc %0" : : "d"(ROUND_TOWARD_ZERO)); }

std::span<const FaultMode> cpuFaults() {
  static constexpr FaultMode faults[] = {{"integer-divide", divideIntegerByZero}};
  return faults;
}

}  // namespace probe
