/*
 * Copies three registers between the kernel's saved x86-64 state and the filter's Context, in both
 * directions, and clears the trap flag in that saved state. The registers outside these three keep
 * their saved values through a write-back.
 */
#include "platform/posix/signal_context.h"

namespace kelb::platform {
namespace {

constexpr greg_t EFLAGS_TRAP_FLAG = 0x100;

}  // namespace

Context contextFromSignal(const ucontext_t& saved, bool onRecordedStack) {
  const auto& registers = saved.uc_mcontext.gregs;
  return {static_cast<std::uintptr_t>(registers[REG_RIP]), static_cast<std::uintptr_t>(registers[REG_RSP]),
          static_cast<std::uintptr_t>(registers[REG_RBP]), onRecordedStack};
}

void writeBackContext(const Context& context, ucontext_t& saved) {
  auto& registers = saved.uc_mcontext.gregs;
  registers[REG_RIP] = static_cast<greg_t>(context.instructionPointer);
  registers[REG_RSP] = static_cast<greg_t>(context.stackPointer);
  registers[REG_RBP] = static_cast<greg_t>(context.framePointer);
}

// Only bit 8 changes: 0x346 becomes 0x246, so the other flags resume as saved.
void clearTrapFlag(ucontext_t& saved) { saved.uc_mcontext.gregs[REG_EFL] &= ~EFLAGS_TRAP_FLAG; }

}  // namespace kelb::platform
