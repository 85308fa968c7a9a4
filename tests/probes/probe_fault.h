// What each build of the fault probe supplies besides the shared dispatch in
// probe_fault.cpp: the faulting routines in the processor's own assembly
// and floating-point words (probe_fault_<cpu>.cpp, with what both x86
// processors share in probe_fault_x86.cpp) and what the operating system
// does its own way (probe_fault_<system>.cpp).
#pragma once

#include <cstdint>
#include <span>

namespace probe {

struct FaultMode {
  const char* name;
  void (*run)();
};

// The faults that only this processor's probe raises.
std::span<const FaultMode> cpuFaults();
// On x86, the trap that this processor's probe raises besides the faults of
// both x86 processors.
extern const FaultMode x86Trap;
// The faults that go through the operating system (a second thread, a signal).
std::span<const FaultMode> systemFaults();

// The processor's floating-point control and status words, as record-fpu
// writes them, read at once (some processors keep both in one register).
struct FloatingPointWords {
  std::uint32_t control;
  std::uint32_t status;
};
FloatingPointWords floatingPointWords();
// On a processor that keeps both words in one register: the bits of it that
// each word holds, and what the probe loads into it.
struct FloatingPointRegister {
  std::uint32_t controlBits;
  std::uint32_t statusBits;
  std::uint32_t probeControl;
  FloatingPointWords words(std::uint32_t value) const { return {value & controlBits, value & statusBits}; }
};
// Loads the probe's own control word: rounding toward zero, else as at the
// process entry.
void loadProbeFloatingPointControl();

// Before the process entry; false ends the probe with 127.
bool prepareProcess(int argc, char** argv);
void writeWholeFile(const char* name, const char* text);

}  // namespace probe

// Written out in assembly, each with its own frame and a label
// (<name>_fault) on the instruction that faults, so that a test can tell from
// the symbol table where each report must point. Each processor's file
// defines those it raises. The bad pointer is 16, in the page that no
// process maps, which the routines load from probeBadPointer or as an
// immediate.
extern "C" {
extern int* volatile probeBadPointer;
void readThroughBadPointer();
void writeThroughBadPointer();
void divideIntegerByZero();
void divideX87ByZero();
void executeIllegalInstruction();
void executePrivilegedInstruction();
void executeBreakpoint();
void stepWithTrapFlag();
}
