// The start-up initialisation: a fixed, ordered list of steps, each with an
// undo step that endProgram runs in reverse order. Undo steps write nothing.
#pragma once

#include <cstddef>
#include <string_view>

namespace kelb {

struct StartupStep {
  std::string_view name;
  void (*run)();
  void (*undo)();  // null when there is nothing to undo
};

// Runs every step of the list; I/O results are clear when it returns.
void runStartup();

// Runs those of the first `count` steps that have not run yet, for the probes
// that stop start-up early; I/O results are clear when it returns.
void runStartup(std::size_t count);

// Undoes the steps that have run, last first.
void undoStartup();

}  // namespace kelb
