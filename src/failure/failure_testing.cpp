/*
 * Gives tests access to the module state that failure_internal.h declares: the error hook, the
 * start-up list, the top-level handler, the start-up failures and the fault stack.
 */
#include "failure/failure_testing.h"

#include "failure/failure_internal.h"

namespace kelb {

RunErrorHook runErrorHook() { return run_error_state::hook; }

std::span<const StartupStep> startupList() { return startup_state::steps; }

TopLevelHandler topLevelHandler() { return unhandled_failure_state::handler; }

void setTopLevelHandler(TopLevelHandler replacement) { unhandled_failure_state::handler = replacement; }

Failure* outOfMemoryFailure() { return unhandled_failure_state::pointerOrNull(unhandled_failure_state::outOfMemory); }

Failure* invalidPointerFailure() {
  return unhandled_failure_state::pointerOrNull(unhandled_failure_state::invalidPointer);
}

std::span<const PendingFault> pendingFaults() {
  return {processor_faults_state::pending, processor_faults_state::pendingCount};
}

// Only the count goes back to 0: the old entries stay in the array until the filter's next pushes
// overwrite them from index 0.
void dropPendingFaults() { processor_faults_state::pendingCount = 0; }

std::span<const std::byte> emergencyStack() { return processor_faults_state::emergencyStackBytes; }

}  // namespace kelb
