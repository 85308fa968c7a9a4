// Hooks into the run-time errors for tests; the product never calls them.
#pragma once

#include "failure/run_error.h"

namespace kelb {

// The hook that runError hands every error to, null while none is set.
RunErrorHook runErrorHook();

}  // namespace kelb
