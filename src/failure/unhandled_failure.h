// Run-time errors as failures: once installed, every run-time error becomes a
// Failure that nothing catches, reported in five lines on standard output,
// and the process ends with UNHANDLED_EXIT_CODE.
#pragma once

#include <cstdint>

#include "failure/failure.h"

namespace kelb {

inline constexpr std::uint8_t UNHANDLED_EXIT_CODE = 217;

// What a raised failure reaches, since nothing catches it; it never returns.
// installFailureConversion makes it reportUnhandledFailure.
using TopLevelHandler = void (*)(Failure& failure);

// A start-up step: makes the report the top-level handler, creates the two
// shared failures and sets runErrorHook. The undo step releases them.
void installFailureConversion();
void removeFailureConversion();

// The top-level handler installFailureConversion installs: writes the report
// and halts. A report line that cannot be written ends the process at once
// with UNHANDLED_EXIT_CODE instead of starting another report.
[[noreturn]] void reportUnhandledFailure(Failure& failure);

}  // namespace kelb
