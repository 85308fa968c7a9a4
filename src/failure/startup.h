// The start-up initialisation: a fixed, ordered list of steps, each with an
// undo step that endProgram runs in reverse order. Undo steps write nothing.
#pragma once

namespace kelb {

// Runs every step of the list; I/O results are clear when it returns.
void runStartup();

// Undoes the steps that have run, last first.
void undoStartup();

}  // namespace kelb
