// The kernel32 process calls, the main thread's stack, and the process-wide
// set-up that POSIX needs in their place.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace kelb::platform {

// Writing to a pipe whose reader has gone, or past a file-size limit, must
// fail the write with an error instead of killing the process (Windows does
// so on its own).
void ignoreWriteSignals();

// A failure must reach kelb as an error number or an exception code, never
// as a dialog box that holds an unattended run until somebody clicks (a
// drive without a medium, a fault left to Windows). Nothing to do over POSIX.
void suppressErrorDialogs();

// Ends the process at once: nothing is flushed and no exit handler runs. A
// POSIX parent sees the code's low eight bits.
[[noreturn]] void ExitProcess(DWORD exitCode);

// The main thread's stack segment and the extent of its stack, taken at
// process entry. Faults on another stack segment are not converted, and a
// frame walk never leaves this stack. (Over POSIX the thread stands for the
// segment; on Windows the stack's committed low end is read anew each time.)
struct StackBounds {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
  bool contains(std::uintptr_t address, std::uintptr_t size) const {
    return address >= low && address <= high && high - address >= size;
  }
};

void recordStackSegment();
const StackBounds& recordedStackBounds();

}  // namespace kelb::platform
