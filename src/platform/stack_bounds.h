// The main thread's stack segment and the extent of its stack, taken at
// process entry. Faults on another stack segment are not converted, and a
// frame walk never leaves this stack. (Over POSIX the thread stands for the
// segment; on Windows the stack's committed low end is read anew each time.)
#pragma once

#include <cstdint>

namespace kelb::platform {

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
