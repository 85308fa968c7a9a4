// Processor faults as run-time errors: the filter takes a fault on the main
// thread, and the thread resumes in resumeAfterFault, which raises the
// run-time error at the faulting instruction with the faulting frame, so a
// fault ends the program through the same report as a failed check.
#pragma once

#include <cstddef>
#include <cstdint>

#include "failure/code_location.h"
#include "platform/exception_filter.h"

namespace kelb {

// Masks the underflow, denormal and precision faults, leaves invalid
// operation, zero divide and overflow unmasked; 64-bit precision, rounding
// to nearest.
inline constexpr std::uint16_t START_FPU_CONTROL_WORD = 0x1332;

// Reinitialises the x87 unit, dropping any pending exception, and loads
// START_FPU_CONTROL_WORD. Elsewhere, where no x87 unit is, it sets the
// processor's floating-point control register to what that word means there:
// rounding to nearest, every trap off, and no exception flag left.
void resetFloatingPoint();

// The process's unhandled-exception filter. Takes the faults of its table
// on the main thread with a frame to walk and makes the thread resume in
// resumeAfterFault as if the faulting instruction had called it (after a
// stack overflow, on a stack of its own); declines everything else, and
// declines once MAX_PENDING_FAULTS faults are pending. Async-signal-safe.
platform::LONG processFaultFilter(platform::ExceptionPointers* exceptionInfo);

// The most faults taken and not yet resumed; the filter declines any more.
inline constexpr std::size_t MAX_PENDING_FAULTS = 16;

// Where a thread resumes after a stack overflow: its own stack is used up.
inline constexpr std::size_t EMERGENCY_STACK_SIZE = 64 * 1024;

// What the filter leaves for the faulting thread to report once it resumes.
struct PendingFault {
  CodeAddress address;  // the faulting instruction
  std::uint16_t code;   // the run-time error code
  bool resetFloatingPoint;
  const Frame* frame;  // the faulting frame, where the walk starts
};

// Where the filter makes the faulting thread resume: pops the newest pending
// fault and raises its run-time error.
[[noreturn, gnu::noinline]] void resumeAfterFault();

}  // namespace kelb
