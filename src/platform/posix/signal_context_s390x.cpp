#include "platform/posix/signal_context.h"

#include "platform/posix/stack_bounds.h"

namespace kelb::platform {
namespace {

constexpr int FRAME_POINTER = 11;
constexpr int RETURN_ADDRESS = 14;
constexpr int STACK_POINTER = 15;

}  // namespace

// kelb is built with back chains: the faulting function's Frame is where the
// back chain at its frame pointer leads. The frame pointer, and not the stack
// pointer, as it is set only once the frame and its back chain are in place:
// a fault in the prologue (the store of the back chain itself, when the
// stack runs out) walks from the caller's frame. None off the recorded stack
// (a fault on another thread).
Context contextFromSignal(const ucontext_t& saved, bool onRecordedStack) {
  const auto& registers = saved.uc_mcontext.gregs;
  return {static_cast<std::uintptr_t>(saved.uc_mcontext.psw.addr),
          static_cast<std::uintptr_t>(registers[STACK_POINTER]),
          onRecordedStack ? backChainAt(static_cast<std::uintptr_t>(registers[FRAME_POINTER])) : 0, onRecordedStack};
}

// A thread sent elsewhere goes there as by a call from the instruction it
// stopped at: that is its return address. The frame pointer stays as it was.
void writeBackContext(const Context& context, ucontext_t& saved) {
  auto& registers = saved.uc_mcontext.gregs;
  if (saved.uc_mcontext.psw.addr != context.instructionPointer) registers[RETURN_ADDRESS] = saved.uc_mcontext.psw.addr;
  saved.uc_mcontext.psw.addr = context.instructionPointer;
  registers[STACK_POINTER] = context.stackPointer;
}

// User code cannot set a trace flag on this processor.
void clearTrapFlag(ucontext_t&) {}

}  // namespace kelb::platform
