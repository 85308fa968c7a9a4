#include "platform/posix/signal_context.h"

namespace kelb::platform {
namespace {

// The frame pointer is x29 in the arm64 calling convention, and a call
// leaves its return address in x30, the link register.
constexpr int FRAME_POINTER_REGISTER = 29;
constexpr int LINK_REGISTER = 30;

}  // namespace

Context contextFromSignal(const ucontext_t& saved, bool onRecordedStack) {
  const auto& registers = saved.uc_mcontext;
  return {static_cast<std::uintptr_t>(registers.pc), static_cast<std::uintptr_t>(registers.sp),
          static_cast<std::uintptr_t>(registers.regs[FRAME_POINTER_REGISTER]), onRecordedStack};
}

void writeBackContext(const Context& context, ucontext_t& saved) {
  auto& registers = saved.uc_mcontext;
  // A thread sent elsewhere goes there as by a call from the instruction it
  // stopped at: that is its return address.
  if (registers.pc != context.instructionPointer) registers.regs[LINK_REGISTER] = registers.pc;
  registers.pc = context.instructionPointer;
  registers.sp = context.stackPointer;
  registers.regs[FRAME_POINTER_REGISTER] = context.framePointer;
}

// A program cannot step itself on arm64 (only a debugger sets PSTATE.SS), so
// no single-step trap reaches the filter with the flag still set.
void clearTrapFlag(ucontext_t&) {}

}  // namespace kelb::platform
