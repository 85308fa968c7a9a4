// Hooks into the unhandled-failure report for tests; the product never calls
// them.
#pragma once

#include "failure/failure.h"
#include "failure/unhandled_failure_state.h"

namespace kelb {

// The top-level handler in place, and a replacement for it.
TopLevelHandler topLevelHandler();
void setTopLevelHandler(TopLevelHandler handler);

// The failures made at start-up that out-of-memory and invalid-pointer errors
// raise, one object for every occurrence; null while not installed.
Failure* outOfMemoryFailure();
Failure* invalidPointerFailure();

}  // namespace kelb
