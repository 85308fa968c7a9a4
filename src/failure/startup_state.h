// The start-up list, owned by startup.cpp: only it and the hooks of
// startup_testing.cpp include this header (tools/static-checks.sh checks
// that).
#pragma once

#include <string_view>

#include "failure/unhandled_failure.h"
#include "textio/standard_channels.h"

namespace kelb {

struct StartupStep {
  std::string_view name;
  void (*run)();
  void (*undo)();  // null when there is nothing to undo
};

namespace startup_state {

// The standard channels come first: every later step may need to report.
inline constexpr StartupStep steps[] = {
    {"openStandardChannels", openStandardChannels, nullptr},
    {"installFailureConversion", installFailureConversion, removeFailureConversion},
};

}  // namespace startup_state
}  // namespace kelb
