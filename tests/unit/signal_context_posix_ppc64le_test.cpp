// The ppc64le signal context: the roles the filter sees, and the resume as a
// call, whose return address ppc64le keeps in the link register.
#include "platform/posix/signal_context.h"

#include <gtest/gtest.h>

#include "platform/stack_bounds.h"

namespace kelb::platform {
namespace {

constexpr std::uint64_t FAULTING_PC = 0x400C4C;
constexpr std::uint64_t ROUTINE = 0x4039D0;
constexpr std::uint64_t EARLIER_RETURN = 0x400FA8;

// Indices of the kernel's saved registers.
constexpr int STACK_POINTER = 1;
constexpr int ENTRY_ADDRESS = 12;
constexpr int NEXT_INSTRUCTION = 32;
constexpr int LINK_REGISTER = 36;

ucontext_t savedAtFault() {
  ucontext_t saved{};
  saved.uc_mcontext.gp_regs[NEXT_INSTRUCTION] = FAULTING_PC;
  saved.uc_mcontext.gp_regs[STACK_POINTER] = 0x7FFFF000;
  saved.uc_mcontext.gp_regs[LINK_REGISTER] = EARLIER_RETURN;
  return saved;
}

TEST(SignalContextPpc64le, GivesTheRegistersByTheirRoles) {
  // Off the recorded stack the back chain is not read: no frame.
  const Context context = contextFromSignal(savedAtFault(), false);
  EXPECT_EQ(context.instructionPointer, FAULTING_PC);
  EXPECT_EQ(context.stackPointer, 0x7FFFF000u);
  EXPECT_EQ(context.framePointer, 0u);
  EXPECT_FALSE(context.onRecordedStack);
}

// On the main thread's stack the frame is where the back chain at the
// stack pointer leads.
TEST(SignalContextPpc64le, TheFrameIsWhereTheBackChainLeads) {
  recordStackSegment();
  std::uintptr_t frames[4] = {};
  frames[0] = reinterpret_cast<std::uintptr_t>(&frames[2]);
  ucontext_t saved = savedAtFault();
  saved.uc_mcontext.gp_regs[STACK_POINTER] = reinterpret_cast<std::uintptr_t>(&frames[0]);
  EXPECT_EQ(contextFromSignal(saved, true).framePointer, frames[0]);
}

TEST(SignalContextPpc64le, AThreadSentElsewhereReturnsToTheInstructionItStoppedAt) {
  ucontext_t saved = savedAtFault();
  Context context = contextFromSignal(saved, false);
  context.instructionPointer = ROUTINE;
  context.stackPointer = 0x7FFFE000;
  writeBackContext(context, saved);
  EXPECT_EQ(saved.uc_mcontext.gp_regs[NEXT_INSTRUCTION], ROUTINE);
  EXPECT_EQ(saved.uc_mcontext.gp_regs[STACK_POINTER], 0x7FFFE000u);
  EXPECT_EQ(saved.uc_mcontext.gp_regs[LINK_REGISTER], FAULTING_PC);
  // Entered at its global entry point, which computes its TOC from r12.
  EXPECT_EQ(saved.uc_mcontext.gp_regs[ENTRY_ADDRESS], ROUTINE);
}

TEST(SignalContextPpc64le, AThreadLeftWhereItStoppedKeepsItsReturnAddress) {
  ucontext_t saved = savedAtFault();
  writeBackContext(contextFromSignal(saved, false), saved);
  EXPECT_EQ(saved.uc_mcontext.gp_regs[NEXT_INSTRUCTION], FAULTING_PC);
  EXPECT_EQ(saved.uc_mcontext.gp_regs[LINK_REGISTER], EARLIER_RETURN);
}

}  // namespace
}  // namespace kelb::platform
