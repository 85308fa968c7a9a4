#include "failure/startup.h"

#include <algorithm>

#include "failure/startup_state.h"
#include "textio/io_result.h"

namespace kelb {
namespace {

using startup_state::steps;

std::size_t stepsRun = 0;

}  // namespace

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
