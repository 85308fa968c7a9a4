/*
 * Runs the start-up steps in list order and undoes them in reverse; both share stepsRun, the
 * number finished, so a repeated run does only what is left.
 */
#include "failure/startup.h"

#include <algorithm>

#include "failure/failure_internal.h"
#include "failure/unhandled_failure.h"
#include "textio/io_result.h"
#include "textio/standard_channels.h"

namespace kelb {
namespace {

// The standard channels come first: every later step may need to report.
constexpr StartupStep STEPS[] = {
    {"openStandardChannels", openStandardChannels, nullptr},
    {"installFailureConversion", installFailureConversion, removeFailureConversion},
};

std::size_t stepsRun = 0;

}  // namespace

constinit const std::span<const StartupStep> startup_state::steps = STEPS;

void runStartup(std::size_t count) {
  for (count = std::min(count, std::size(STEPS)); stepsRun < count; ++stepsRun) STEPS[stepsRun].run();
  clearIoResult();
}

void runStartup() { runStartup(std::size(STEPS)); }

void undoStartup() {
  while (stepsRun > 0) {
    // The count drops before the undo runs, so an undo that ends the program is not started again
    // by endProgram.
    const StartupStep& step = STEPS[--stepsRun];
    if (step.undo != nullptr) step.undo();
  }
}

}  // namespace kelb
