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
          onRecordedStack ? backChainAt(stackPointer) : 0, onRecordedStack,
          static_cast<std::uintptr_t>(registers[LINK_REGISTER])};
}

// The frame pointer is no register here and stays as it was.
void writeBackContext(const Context& context, ucontext_t& saved) {
  auto* registers = saved.uc_mcontext.gp_regs;
  registers[NEXT_INSTRUCTION] = context.instructionPointer;
  registers[ENTRY_ADDRESS] = context.instructionPointer;
  registers[STACK_POINTER] = context.stackPointer;
  registers[LINK_REGISTER] = context.linkRegister;
}

// User code cannot set a trace flag on this processor.
void clearTrapFlag(ucontext_t&) {}

}  // namespace kelb::platform
