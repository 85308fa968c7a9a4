// What the fault filter leaves behind, for tests that call it with a made-up
// fault; the product never calls these.
#pragma once

#include <cstddef>
#include <span>

#include "failure/processor_faults_state.h"

namespace kelb {

// The faults pushed and not yet resumed, oldest first.
std::span<const PendingFault> pendingFaults();

// Forgets the pending faults, for tests that call the filter without resuming.
void dropPendingFaults();

// The stack a thread resumes on after a stack overflow.
std::span<const std::byte> emergencyStack();

}  // namespace kelb
