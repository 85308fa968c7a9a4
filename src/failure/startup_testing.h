// The start-up list itself, for tests that look at its steps; the product
// only ever runs them.
#pragma once

#include <span>

#include "failure/startup.h"
#include "failure/startup_state.h"

namespace kelb {

std::span<const StartupStep> startupList();

}  // namespace kelb
