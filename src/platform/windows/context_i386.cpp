/*
 * Carries Eip, Esp and Ebp between the 32-bit x86 CONTEXT and the filter's Context; a write-back
 * leaves the other registers as Windows saved them.
 */
#include "platform/windows/context.h"

namespace kelb::platform {

Context contextFromWindows(const CONTEXT& real, bool onRecordedStack) {
  return {real.Eip, real.Esp, real.Ebp, onRecordedStack};
}

void writeBackContext(const Context& context, CONTEXT& real) {
  real.Eip = static_cast<::DWORD>(context.instructionPointer);
  real.Esp = static_cast<::DWORD>(context.stackPointer);
  real.Ebp = static_cast<::DWORD>(context.framePointer);
}

// SegSs is a 32-bit field, but a selector has 16 bits.
std::uint16_t stackSegmentOf(const CONTEXT& real) { return static_cast<std::uint16_t>(real.SegSs); }

}  // namespace kelb::platform
