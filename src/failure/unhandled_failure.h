// Run-time errors as failures: once installed, every run-time error becomes a
// Failure that nothing catches, reported in five lines on standard output,
// and the process ends with UNHANDLED_EXIT_CODE.
#pragma once

#include <cstdint>

#include "failure/code_location.h"
#include "failure/failure.h"

namespace kelb {

inline constexpr std::uint8_t UNHANDLED_EXIT_CODE = 217;

// A start-up step: makes reportUnhandledFailure the top-level handler, creates
// the two shared failures and sets runErrorHook. The undo step releases them.
void installFailureConversion();
void removeFailureConversion();

// What a raised failure reaches, since nothing catches it; it never returns.
using TopLevelHandler = void (*)(Failure& failure);
TopLevelHandler topLevelHandler();
void setTopLevelHandler(TopLevelHandler handler);

// The failures made at start-up that out-of-memory and invalid-pointer errors
// raise, so that reporting them needs no memory; null while not installed.
Failure* outOfMemoryFailure();
Failure* invalidPointerFailure();

// Nothing catches a failure, so raising hands it straight to the top level.
[[noreturn]] void raiseFailure(Failure& failure, CodeAddress address, const Frame* frame);

// Writes the report and halts. A report line that cannot be written ends the
// process at once with UNHANDLED_EXIT_CODE instead of starting another report.
[[noreturn]] void reportUnhandledFailure(Failure& failure);

}  // namespace kelb
