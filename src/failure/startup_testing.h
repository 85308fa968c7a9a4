// The start-up list itself, for tests and probes that run part of it; the
// product only ever runs all of it.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "failure/startup.h"

namespace kelb {

struct StartupStep {
  std::string_view name;
  void (*run)();
  void (*undo)();  // null when there is nothing to undo
};

std::span<const StartupStep> startupList();

// Runs those of the first `count` steps that have not run yet; I/O results
// are clear when it returns.
void runStartup(std::size_t count);

}  // namespace kelb
