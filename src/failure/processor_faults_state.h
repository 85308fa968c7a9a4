// The fault filter's state, owned by processor_faults.cpp: only it and the
// hooks of processor_faults_testing.cpp include this header
// (tools/static-checks.sh checks that).
#pragma once

#include <cstddef>
#include <cstdint>

#include "failure/code_location.h"
#include "failure/processor_faults.h"

namespace kelb {

// What the filter leaves for the faulting thread to report once it resumes.
struct PendingFault {
  CodeAddress address;  // the faulting instruction
  std::uint16_t code;   // the run-time error code
  bool resetFloatingPoint;
  const Frame* frame;  // the faulting frame, where the walk starts
};

namespace processor_faults_state {

// Pushed by the filter, popped by resumeAfterFault.
extern PendingFault pending[MAX_PENDING_FAULTS];
extern std::size_t pendingCount;
extern std::byte emergencyStackBytes[EMERGENCY_STACK_SIZE];

}  // namespace processor_faults_state
}  // namespace kelb
