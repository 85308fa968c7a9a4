#include "platform/posix/signal_context.h"

namespace kelb::platform {
namespace {

// Indices into the saved integer registers: the pc stands in for x0.
constexpr int PROGRAM_COUNTER = 0;
constexpr int RETURN_ADDRESS = 1;
constexpr int STACK_POINTER = 2;
constexpr int FRAME_POINTER = 8;  // s0

// A function saves its caller's frame pointer and its return address in the
// 16 bytes below its own frame pointer: the Frame the walk reads.
constexpr std::uintptr_t FRAME_BELOW_FRAME_POINTER = 16;

}  // namespace

// The faulting function's Frame lies just below its frame pointer.
Context contextFromSignal(const ucontext_t& saved, bool onRecordedStack) {
  const auto& registers = saved.uc_mcontext.__gregs;
  const auto framePointer = static_cast<std::uintptr_t>(registers[FRAME_POINTER]);
  return {static_cast<std::uintptr_t>(registers[PROGRAM_COUNTER]),
          static_cast<std::uintptr_t>(registers[STACK_POINTER]),
          framePointer != 0 ? framePointer - FRAME_BELOW_FRAME_POINTER : 0, onRecordedStack};
}

// A thread sent elsewhere goes there as by a call from the instruction it
// stopped at: that is its return address. The frame pointer stays as it was.
void writeBackContext(const Context& context, ucontext_t& saved) {
  auto& registers = saved.uc_mcontext.__gregs;
  if (registers[PROGRAM_COUNTER] != context.instructionPointer) registers[RETURN_ADDRESS] = registers[PROGRAM_COUNTER];
  registers[PROGRAM_COUNTER] = context.instructionPointer;
  registers[STACK_POINTER] = context.stackPointer;
}

// User code cannot set a trace flag on this processor.
void clearTrapFlag(ucontext_t&) {}

}  // namespace kelb::platform
