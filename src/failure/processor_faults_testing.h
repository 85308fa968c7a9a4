// What the fault filter leaves behind, for tests that call it with a made-up
// fault; the product never calls these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "failure/code_location.h"
#include "failure/processor_faults.h"

namespace kelb {

// Where the filter makes the faulting thread resume: pops the newest pending
// fault and raises its run-time error.
[[noreturn, gnu::noinline]] void resumeAfterFault();

// What the filter leaves for the faulting thread to report once it resumes.
struct PendingFault {
  CodeAddress address;      // the faulting instruction
  std::uint16_t code;       // the run-time error code
  bool resetFloatingPoint;
  const Frame* frame;       // the faulting frame, where the walk starts
};
inline constexpr std::size_t MAX_PENDING_FAULTS = 16;

// The faults pushed and not yet resumed, oldest first.
std::span<const PendingFault> pendingFaults();

// Forgets the pending faults, for tests that call the filter without resuming.
void dropPendingFaults();

// Where a thread resumes after a stack overflow: its own stack is used up.
inline constexpr std::size_t EMERGENCY_STACK_SIZE = 64 * 1024;
std::span<const std::byte> emergencyStack();

}  // namespace kelb
