// The kernel32 process calls, and the process-wide set-up that POSIX needs in
// their place.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace kelb::platform {

// Writing to a pipe whose reader has gone, or past a file-size limit, must
// fail the write with an error instead of killing the process.
void ignoreWriteSignals();

// Ends the process at once with the code's low eight bits: nothing is flushed
// and no exit handler runs.
[[noreturn]] void ExitProcess(DWORD exitCode);

// The main thread and the extent of its stack, taken once at process entry.
// Faults on other threads are not converted, and a frame walk never leaves
// this stack.
struct StackBounds {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
  bool contains(std::uintptr_t address, std::uintptr_t size) const {
    return address >= low && address <= high && high - address >= size;
  }
};

void recordStackSegment();
bool onRecordedStackSegment();
const StackBounds& recordedStackBounds();

}  // namespace kelb::platform
