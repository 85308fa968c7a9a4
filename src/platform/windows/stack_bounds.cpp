#include "platform/stack_bounds.h"

#include <windows.h>

#include "platform/windows/current_thread.h"
#include "platform/windows/stack_bounds.h"

namespace kelb::platform {
namespace {

std::uint16_t recordedSegment = 0;
const NT_TIB* mainThreadBlock = nullptr;
StackBounds recordedBounds;

}  // namespace

void recordStackSegment() {
  recordedSegment = currentStackSegment();
  mainThreadBlock = currentThreadBlock();
  recordedBounds.high = reinterpret_cast<std::uintptr_t>(mainThreadBlock->StackBase);
  recordedBounds.low = reinterpret_cast<std::uintptr_t>(mainThreadBlock->StackLimit);
}

std::uint16_t recordedStackSegment() { return recordedSegment; }

// The stack grows by committing pages below its limit; only the committed part
// down to the current limit can be read, and the thread block keeps it.
const StackBounds& recordedStackBounds() {
  if (mainThreadBlock != nullptr) recordedBounds.low = reinterpret_cast<std::uintptr_t>(mainThreadBlock->StackLimit);
  return recordedBounds;
}

}  // namespace kelb::platform
