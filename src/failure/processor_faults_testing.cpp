/*
 * Shows tests the fault filter's pending faults and emergency stack, and lets them empty the
 * former.
 */
#include "failure/processor_faults_testing.h"

namespace kelb {

using namespace processor_faults_state;

std::span<const PendingFault> pendingFaults() { return {pending, pendingCount}; }

void dropPendingFaults() { pendingCount = 0; }

std::span<const std::byte> emergencyStack() { return emergencyStackBytes; }

}  // namespace kelb
