/*
 * Defines the process-wide failure state at its start values: no hook or handler, no failures made
 * and no faults pending.
 */
#include "failure/process_state.h"

namespace kelb {

std::uint16_t exitCode = 0;
RunErrorHook runErrorHook = nullptr;
std::uint16_t errorCode = 0;
CodeAddress errorAddress = nullptr;
const Frame* errorFrame = nullptr;

TopLevelHandler topLevelHandler = nullptr;
std::optional<Failure> outOfMemoryFailure;
std::optional<Failure> invalidPointerFailure;
bool reportInProgress = false;

PendingFault pendingFaults[MAX_PENDING_FAULTS] = {};
std::size_t pendingFaultCount = 0;
// The stack grows down, so the array's end serves as its top.
alignas(16) std::byte emergencyStack[EMERGENCY_STACK_SIZE];

}  // namespace kelb
