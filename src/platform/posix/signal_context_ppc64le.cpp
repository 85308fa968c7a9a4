#include "platform/posix/signal_context.h"

#include "platform/posix/stack_bounds.h"

namespace kelb::platform {
namespace {

// Indices into the saved general registers (the kernel's pt_regs).
constexpr int STACK_POINTER = 1;
constexpr int ENTRY_ADDRESS = 12;  // a function entered at its global entry computes its TOC from it
constexpr int NEXT_INSTRUCTION = 32;
constexpr int LINK_REGISTER = 36;

}  // namespace

// The faulting function's Frame is where its back chain leads; none off the
// recorded stack (a fault on another thread).
Context contextFromSignal(const ucontext_t& saved, bool onRecordedStack) {
  const auto* registers = saved.uc_mcontext.gp_regs;
  const auto stackPointer = static_cast<std::uintptr_t>(registers[STACK_POINTER]);
  return {static_cast<std::uintptr_t>(registers[NEXT_INSTRUCTION]), stackPointer,
          onRecordedStack ? backChainAt(stackPointer) : 0, onRecordedStack};
}

// A thread sent elsewhere goes there as by a call from the instruction it
// stopped at, which is its return address, and entered at a global entry
// point. The frame pointer stays as it was.
void writeBackContext(const Context& context, ucontext_t& saved) {
  auto* registers = saved.uc_mcontext.gp_regs;
  if (registers[NEXT_INSTRUCTION] != context.instructionPointer) {
    registers[LINK_REGISTER] = registers[NEXT_INSTRUCTION];
    registers[ENTRY_ADDRESS] = context.instructionPointer;
  }
  registers[NEXT_INSTRUCTION] = context.instructionPointer;
  registers[STACK_POINTER] = context.stackPointer;
}

// User code cannot set a trace flag on this processor.
void clearTrapFlag(ucontext_t&) {}

}  // namespace kelb::platform
