// Failure reporting's process-wide state: the exit state, the top-level
// handler with the two failures created at start-up, and whether a failure
// report is being written.
#pragma once

#include <cstdint>
#include <optional>

#include "failure/code_location.h"
#include "failure/failure.h"

namespace kelb {

using RunErrorHook = void (*)(std::uint16_t code, CodeAddress address, const Frame* frame);
using TopLevelHandler = void (*)(Failure& failure);

extern std::uint16_t exitCode;
extern RunErrorHook runErrorHook;
extern std::uint16_t errorCode;
extern CodeAddress errorAddress;
extern const Frame* errorFrame;

extern TopLevelHandler topLevelHandler;
extern std::optional<Failure> outOfMemoryFailure;
extern std::optional<Failure> invalidPointerFailure;
extern bool reportInProgress;

}  // namespace kelb
