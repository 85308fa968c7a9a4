#include "platform/process_services.h"

// After the layer's own headers: windows.h defines their constants as macros
// of the same values.
#include <windows.h>

#include "platform/windows/stack_segment.h"

namespace kelb::platform {
namespace {

std::uint16_t recordedSegment = 0;
const NT_TIB* mainThreadBlock = nullptr;
StackBounds recordedBounds;

// The thread information block's own address, from its self link.
const NT_TIB* currentThreadBlock() {
  const NT_TIB* block;
  __asm__("movl %%fs:0x18, %0" : "=r"(block));
  return block;
}

std::uint16_t currentStackSegment() {
  std::uint16_t selector;
  __asm__("movw %%ss, %0" : "=r"(selector));
  return selector;
}

}  // namespace

// WriteFile to a pipe whose reader has gone fails with ERROR_NO_DATA on its
// own; nothing to set up.
void ignoreWriteSignals() {}

// Added to the mode the process inherited, which may hold flags of its own.
void suppressErrorDialogs() {
  ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

void ExitProcess(DWORD exitCode) { ::ExitProcess(exitCode); }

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
