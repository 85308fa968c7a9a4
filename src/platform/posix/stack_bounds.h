// Over POSIX the main thread stands for the stack segment that process entry
// records: the fault filter takes faults on that thread only.
#pragma once

#include <cstdint>

#include "platform/stack_bounds.h"

namespace kelb::platform {

// Whether the calling thread is the one that recorded the stack segment.
bool onMainThread();

// Where the back chain at address leads, on the processors that keep one
// (ppc64le, s390x): the word there, or 0 when address is off the recorded
// stack, as a faulting context's register can be anything.
inline std::uintptr_t backChainAt(std::uintptr_t address) {
  if (!recordedStackBounds().contains(address, sizeof(std::uintptr_t))) return 0;
  return *reinterpret_cast<const std::uintptr_t*>(address);
}

}  // namespace kelb::platform
