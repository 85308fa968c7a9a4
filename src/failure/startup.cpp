#include "failure/startup.h"

#include <algorithm>

#include "failure/startup_testing.h"
#include "failure/unhandled_failure.h"
#include "textio/io_result.h"
#include "textio/standard_channels.h"

namespace kelb {
namespace {

// The standard channels come first: every later step may need to report.
constexpr StartupStep steps[] = {
    {"openStandardChannels", openStandardChannels, nullptr},
    {"installFailureConversion", installFailureConversion, removeFailureConversion},
};

std::size_t stepsRun = 0;

}  // namespace

std::span<const StartupStep> startupList() { return steps; }

void runStartup(std::size_t count) {
  for (count = std::min(count, std::size(steps)); stepsRun < count; ++stepsRun) steps[stepsRun].run();
  clearIoResult();
}

void runStartup() { runStartup(std::size(steps)); }

void undoStartup() {
  while (stepsRun > 0) {
    const StartupStep& step = steps[--stepsRun];
    if (step.undo != nullptr) step.undo();
  }
}

}  // namespace kelb
