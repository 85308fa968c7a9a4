#include "platform/posix/signal_context.h"

#include "platform/stack_bounds.h"

namespace kelb::platform {
namespace {

constexpr int RETURN_ADDRESS = 14;
constexpr int STACK_POINTER = 15;

// kelb is built with back chains: the faulting function's Frame is where its
// back chain leads. A stack pointer off the recorded stack (a fault on
// another thread) gives none.
std::uintptr_t frameOfStackPointer(std::uintptr_t stackPointer) {
  if (!recordedStackBounds().contains(stackPointer, sizeof(std::uintptr_t))) return 0;
  return *reinterpret_cast<const std::uintptr_t*>(stackPointer);
}

}  // namespace

Context contextFromSignal(const ucontext_t& saved, bool onRecordedStack) {
  const auto& registers = saved.uc_mcontext.gregs;
  const auto stackPointer = static_cast<std::uintptr_t>(registers[STACK_POINTER]);
  return {static_cast<std::uintptr_t>(saved.uc_mcontext.psw.addr), stackPointer,
          onRecordedStack ? frameOfStackPointer(stackPointer) : 0, onRecordedStack,
          static_cast<std::uintptr_t>(registers[RETURN_ADDRESS])};
}

// The frame pointer is the back chain's, no register, and stays as it was.
void writeBackContext(const Context& context, ucontext_t& saved) {
  auto& registers = saved.uc_mcontext.gregs;
  saved.uc_mcontext.psw.addr = context.instructionPointer;
  registers[STACK_POINTER] = context.stackPointer;
  registers[RETURN_ADDRESS] = context.linkRegister;
}

// User code cannot set a trace flag on this processor.
void clearTrapFlag(ucontext_t&) {}

}  // namespace kelb::platform
