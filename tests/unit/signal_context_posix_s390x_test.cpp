// The s390x signal context: the roles the filter sees, and the resume as a
// call, whose return address s390x keeps in %r14.
#include "platform/posix/signal_context.h"

#include <gtest/gtest.h>

#include "platform/stack_bounds.h"

namespace kelb::platform {
namespace {

constexpr std::uint64_t FAULTING_PC = 0x400C4C;
constexpr std::uint64_t ROUTINE = 0x4039D0;
constexpr std::uint64_t EARLIER_RETURN = 0x400FA8;

constexpr int FRAME_POINTER = 11;
constexpr int RETURN_ADDRESS = 14;
constexpr int STACK_POINTER = 15;

ucontext_t savedAtFault() {
  ucontext_t saved{};
  saved.uc_mcontext.psw.addr = FAULTING_PC;
  saved.uc_mcontext.gregs[STACK_POINTER] = 0x7FFFF000;
  saved.uc_mcontext.gregs[FRAME_POINTER] = 0x7FFFF000;
  saved.uc_mcontext.gregs[RETURN_ADDRESS] = EARLIER_RETURN;
  return saved;
}

TEST(SignalContextS390x, GivesTheRegistersByTheirRoles) {
  // Off the recorded stack the back chain is not read: no frame.
  const Context context = contextFromSignal(savedAtFault(), false);
  EXPECT_EQ(context.instructionPointer, FAULTING_PC);
  EXPECT_EQ(context.stackPointer, 0x7FFFF000u);
  EXPECT_EQ(context.framePointer, 0u);
  EXPECT_FALSE(context.onRecordedStack);
}

// On the main thread's stack the frame is where the back chain at the
// frame pointer leads.
TEST(SignalContextS390x, TheFrameIsWhereTheBackChainLeads) {
  recordStackSegment();
  std::uintptr_t frames[4] = {};
  frames[0] = reinterpret_cast<std::uintptr_t>(&frames[2]);
  ucontext_t saved = savedAtFault();
  saved.uc_mcontext.gregs[FRAME_POINTER] = reinterpret_cast<std::uintptr_t>(&frames[0]);
  EXPECT_EQ(contextFromSignal(saved, true).framePointer, frames[0]);
}

TEST(SignalContextS390x, AThreadSentElsewhereReturnsToTheInstructionItStoppedAt) {
  ucontext_t saved = savedAtFault();
  Context context = contextFromSignal(saved, false);
  context.instructionPointer = ROUTINE;
  context.stackPointer = 0x7FFFE000;
  writeBackContext(context, saved);
  EXPECT_EQ(saved.uc_mcontext.psw.addr, ROUTINE);
  EXPECT_EQ(saved.uc_mcontext.gregs[STACK_POINTER], 0x7FFFE000u);
  EXPECT_EQ(saved.uc_mcontext.gregs[FRAME_POINTER], 0x7FFFF000u);
  EXPECT_EQ(saved.uc_mcontext.gregs[RETURN_ADDRESS], FAULTING_PC);
}

TEST(SignalContextS390x, AThreadLeftWhereItStoppedKeepsItsReturnAddress) {
  ucontext_t saved = savedAtFault();
  writeBackContext(contextFromSignal(saved, false), saved);
  EXPECT_EQ(saved.uc_mcontext.psw.addr, FAULTING_PC);
  EXPECT_EQ(saved.uc_mcontext.gregs[RETURN_ADDRESS], EARLIER_RETURN);
}

}  // namespace
}  // namespace kelb::platform
