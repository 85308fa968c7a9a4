// The top-level handler and the failures made at start-up, owned by
// unhandled_failure.cpp: only it and the hooks of unhandled_failure_testing.cpp
// include this header (tools/static-checks.sh checks that).
#pragma once

#include <optional>

#include "failure/failure.h"

namespace kelb {

// What a raised failure reaches, since nothing catches it; it never returns.
// installFailureConversion makes it reportUnhandledFailure.
using TopLevelHandler = void (*)(Failure& failure);

namespace unhandled_failure_state {

extern TopLevelHandler handler;
extern std::optional<Failure> outOfMemory;
extern std::optional<Failure> invalidPointer;

// One of the two above, or null while start-up has not made it.
inline Failure* made(std::optional<Failure>& failure) { return failure ? &*failure : nullptr; }

}  // namespace unhandled_failure_state
}  // namespace kelb
