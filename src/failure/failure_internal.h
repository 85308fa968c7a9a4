// The module state of the failure library that its test hooks reach, in one
// section per owner file, each defined there. Only the library's own .cpp
// files include this header, none of its headers
// (tests/rules/test_seams_test.cpp checks that).
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "failure/failure.h"
#include "failure/processor_faults.h"
#include "failure/run_error.h"
#include "failure/startup.h"
#include "failure/unhandled_failure.h"

namespace kelb {

// run_error.cpp: the hook that runError hands every error to.
namespace run_error_state {
extern RunErrorHook hook;
}

// startup.cpp: the start-up list.
namespace startup_state {
extern const std::span<const StartupStep> steps;
}

// unhandled_failure.cpp: the top-level handler and the failures made at
// start-up.
namespace unhandled_failure_state {

extern TopLevelHandler handler;
extern std::optional<Failure> outOfMemory;
extern std::optional<Failure> invalidPointer;

// One of the two above, or null while start-up has not made it.
inline Failure* pointerOrNull(std::optional<Failure>& failure) { return failure ? &*failure : nullptr; }

}  // namespace unhandled_failure_state

// processor_faults.cpp: the faults pushed by the filter and popped by
// resumeAfterFault, and the stack a thread resumes on after a stack overflow.
namespace processor_faults_state {
extern PendingFault pending[MAX_PENDING_FAULTS];
extern std::size_t pendingCount;
extern std::byte emergencyStackBytes[EMERGENCY_STACK_SIZE];
}  // namespace processor_faults_state

}  // namespace kelb
