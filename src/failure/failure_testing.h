// Hooks into the failure library for tests and probes; the product never
// calls them.
#pragma once

#include <cstddef>
#include <span>

#include "failure/failure.h"
#include "failure/processor_faults.h"
#include "failure/run_error.h"
#include "failure/startup.h"
#include "failure/unhandled_failure.h"

namespace kelb {

// Whether ancestor is kind itself or lies on its chain of parents: the
// product never asks.
inline bool derivesFrom(const FailureKind& kind, const FailureKind& ancestor) {
  for (const FailureKind* at = &kind; at != nullptr; at = at->parent)
    if (at == &ancestor) return true;
  return false;
}

// The hook that runError hands every error to, null while none is set.
RunErrorHook runErrorHook();

// The start-up list itself, for tests that look at its steps; the product
// only ever runs them.
std::span<const StartupStep> startupList();

// The top-level handler in place, and a replacement for it.
TopLevelHandler topLevelHandler();
void setTopLevelHandler(TopLevelHandler handler);

// The failures made at start-up that out-of-memory and invalid-pointer errors
// raise, one object for every occurrence; null while not installed.
Failure* outOfMemoryFailure();
Failure* invalidPointerFailure();

// The faults the filter pushed and resumeAfterFault has not yet popped,
// oldest first, for tests that call the filter with a made-up fault.
std::span<const PendingFault> pendingFaults();

// Forgets the pending faults, for tests that call the filter without resuming.
void dropPendingFaults();

// The stack a thread resumes on after a stack overflow.
std::span<const std::byte> emergencyStack();

}  // namespace kelb
