// The arm64 signal context: the roles the filter sees, and the resume as a
// call, whose return address arm64 keeps in the link register (x30).
#include "platform/posix/signal_context.h"

#include <gtest/gtest.h>

namespace kelb::platform {
namespace {

constexpr std::uint64_t FAULTING_PC = 0x400C4C;
constexpr std::uint64_t ROUTINE = 0x4039D0;

ucontext_t savedAtFault() {
  ucontext_t saved{};
  saved.uc_mcontext.pc = FAULTING_PC;
  saved.uc_mcontext.sp = 0x7FFFF000;
  saved.uc_mcontext.regs[29] = 0x7FFFF100;
  saved.uc_mcontext.regs[30] = 0x400FA8;
  return saved;
}

TEST(SignalContextAarch64, GivesPcSpAndX29ByTheirRoles) {
  const Context context = contextFromSignal(savedAtFault(), true);
  EXPECT_EQ(context.instructionPointer, FAULTING_PC);
  EXPECT_EQ(context.stackPointer, 0x7FFFF000u);
  EXPECT_EQ(context.framePointer, 0x7FFFF100u);
  EXPECT_TRUE(context.onRecordedStack);
}

TEST(SignalContextAarch64, AThreadSentElsewhereReturnsToTheInstructionItStoppedAt) {
  ucontext_t saved = savedAtFault();
  Context context = contextFromSignal(saved, true);
  context.instructionPointer = ROUTINE;
  context.stackPointer = 0x7FFFE000;
  writeBackContext(context, saved);
  EXPECT_EQ(saved.uc_mcontext.pc, ROUTINE);
  EXPECT_EQ(saved.uc_mcontext.sp, 0x7FFFE000u);
  EXPECT_EQ(saved.uc_mcontext.regs[29], 0x7FFFF100u);
  EXPECT_EQ(saved.uc_mcontext.regs[30], FAULTING_PC);
}

TEST(SignalContextAarch64, AThreadLeftWhereItStoppedKeepsItsLinkRegister) {
  ucontext_t saved = savedAtFault();
  writeBackContext(contextFromSignal(saved, true), saved);
  EXPECT_EQ(saved.uc_mcontext.pc, FAULTING_PC);
  EXPECT_EQ(saved.uc_mcontext.regs[30], 0x400FA8u);
}

}  // namespace
}  // namespace kelb::platform
