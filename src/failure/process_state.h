// Failure reporting's process-wide state: the exit state, the top-level
// handler with the two failures created at start-up, whether a failure
// report is being written, and the processor faults waiting to be reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "failure/code_location.h"
#include "failure/failure.h"

namespace kelb {

using RunErrorHook = void (*)(std::uint16_t code, CodeAddress address, const Frame* frame);
using TopLevelHandler = void (*)(Failure& failure);

extern std::uint16_t exitCode;
extern RunErrorHook runErrorHook;
extern std::uint16_t errorCode;
extern CodeAddress errorAddress;
extern const Frame* errorFrame;

extern TopLevelHandler topLevelHandler;
extern std::optional<Failure> outOfMemoryFailure;
extern std::optional<Failure> invalidPointerFailure;
extern bool reportInProgress;

// What the fault filter leaves for the faulting thread to report once it
// resumes: a stack, pushed by the filter and popped by resumeAfterFault.
struct PendingFault {
  CodeAddress address;      // the faulting instruction
  std::uint8_t code;        // the run-time error code
  bool resetFloatingPoint;
  const Frame* frame;       // the faulting frame, where the walk starts
};
inline constexpr std::size_t MAX_PENDING_FAULTS = 16;
extern PendingFault pendingFaults[MAX_PENDING_FAULTS];
extern std::size_t pendingFaultCount;

// Where a thread resumes after a stack overflow: its own stack is used up.
inline constexpr std::size_t EMERGENCY_STACK_SIZE = 64 * 1024;
alignas(16) extern std::byte emergencyStack[EMERGENCY_STACK_SIZE];

}  // namespace kelb
