// What each build of the fault probe supplies besides the shared dispatch in
// probe_fault.cpp: the faulting routines in the processor's own assembly
// and floating-point words (probe_fault_<cpu>.cpp) and what the operating system does its own way
// (probe_fault_<system>.cpp).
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
// The faults that go through the operating system (a second thread, a signal).
std::span<const FaultMode> systemFaults();

// The processor's floating-point control and status words, as record-fpu
// writes them, and the load of the probe's own control word: rounding toward
// zero, else as at the process entry.
std::uint32_t floatingPointControl();
std::uint32_t floatingPointStatus();
void loadProbeFloatingPointControl();

// Before the process entry; false ends the probe with 127.
bool prepareProcess(int argc, char** argv);
void writeWholeFile(const char* name, const char* text);

}  // namespace probe

// Written out in assembly, each with its own frame and a label
// (<name>_fault) on the instruction that faults, so that a test can tell from
// the symbol table where each report must point.
extern "C" {
void readThroughBadPointer();
void writeThroughBadPointer();
void divideIntegerByZero();
void divideX87ByZero();
void executeIllegalInstruction();
void executePrivilegedInstruction();
}
