// Hooks into the unhandled-failure report for tests; the product never calls
// them.
#pragma once

#include "failure/failure.h"

namespace kelb {

// What a raised failure reaches, since nothing catches it; it never returns.
// installFailureConversion makes it reportUnhandledFailure.
using TopLevelHandler = void (*)(Failure& failure);
TopLevelHandler topLevelHandler();
void setTopLevelHandler(TopLevelHandler handler);

// The failures made at start-up that out-of-memory and invalid-pointer errors
// raise, one object for every occurrence; null while not installed.
Failure* outOfMemoryFailure();
Failure* invalidPointerFailure();

// Writes the report and halts. A report line that cannot be written ends the
// process at once with UNHANDLED_EXIT_CODE instead of starting another report.
[[noreturn]] void reportUnhandledFailure(Failure& failure);

}  // namespace kelb
