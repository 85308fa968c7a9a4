// The start-up initialisation: a fixed, ordered list of steps, each with an
// undo step that endProgram runs in reverse order. Undo steps write nothing.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace kelb {

struct StartupStep {
  std::string_view name;
  void (*run)();
  void (*undo)();  // null when there is nothing to undo
};

std::span<const StartupStep> startupList();

// Runs the first `count` steps of the list (all of them by default); I/O
// results are clear when it returns.
void runStartup(std::size_t count = startupList().size());

// Undoes the steps that have run, last first.
void undoStartup();

}  // namespace kelb
