// The riscv64 signal context: the roles the filter sees, and the resume as a
// call, whose return address riscv64 keeps in ra.
#include "platform/posix/signal_context.h"

#include <gtest/gtest.h>

namespace kelb::platform {
namespace {

constexpr std::uint64_t FAULTING_PC = 0x400C4C;
constexpr std::uint64_t ROUTINE = 0x4039D0;
constexpr std::uint64_t EARLIER_RETURN = 0x400FA8;

// Indices of the saved registers: the pc stands in for x0.
constexpr int PROGRAM_COUNTER = 0;
constexpr int RETURN_ADDRESS = 1;
constexpr int STACK_POINTER = 2;
constexpr int FRAME_POINTER = 8;

ucontext_t savedAtFault() {
  ucontext_t saved{};
  saved.uc_mcontext.__gregs[PROGRAM_COUNTER] = FAULTING_PC;
  saved.uc_mcontext.__gregs[STACK_POINTER] = 0x7FFFF000;
  saved.uc_mcontext.__gregs[FRAME_POINTER] = 0x7FFFF100;
  saved.uc_mcontext.__gregs[RETURN_ADDRESS] = EARLIER_RETURN;
  return saved;
}

TEST(SignalContextRiscv64, GivesTheRegistersByTheirRoles) {
  const Context context = contextFromSignal(savedAtFault(), true);
  EXPECT_EQ(context.instructionPointer, FAULTING_PC);
  EXPECT_EQ(context.stackPointer, 0x7FFFF000u);
  // The frame record: the 16 bytes below s0.
  EXPECT_EQ(context.framePointer, 0x7FFFF100u - 16);
  EXPECT_TRUE(context.onRecordedStack);
}

TEST(SignalContextRiscv64, AThreadSentElsewhereReturnsToTheInstructionItStoppedAt) {
  ucontext_t saved = savedAtFault();
  Context context = contextFromSignal(saved, false);
  context.instructionPointer = ROUTINE;
  context.stackPointer = 0x7FFFE000;
  writeBackContext(context, saved);
  EXPECT_EQ(saved.uc_mcontext.__gregs[PROGRAM_COUNTER], ROUTINE);
  EXPECT_EQ(saved.uc_mcontext.__gregs[STACK_POINTER], 0x7FFFE000u);
  EXPECT_EQ(saved.uc_mcontext.__gregs[FRAME_POINTER], 0x7FFFF100u);
  EXPECT_EQ(saved.uc_mcontext.__gregs[RETURN_ADDRESS], FAULTING_PC);
}

TEST(SignalContextRiscv64, AThreadLeftWhereItStoppedKeepsItsReturnAddress) {
  ucontext_t saved = savedAtFault();
  writeBackContext(contextFromSignal(saved, false), saved);
  EXPECT_EQ(saved.uc_mcontext.__gregs[PROGRAM_COUNTER], FAULTING_PC);
  EXPECT_EQ(saved.uc_mcontext.__gregs[RETURN_ADDRESS], EARLIER_RETURN);
}

}  // namespace
}  // namespace kelb::platform
