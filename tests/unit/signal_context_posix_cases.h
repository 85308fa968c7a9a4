// The cases of a processor's signal context (platform/posix/signal_context.h)
// on the processors where a call leaves its return address in a register, so
// that a thread the filter sends elsewhere goes there as by a call from the
// instruction it stopped at. Each processor's
// signal_context_posix_<processor>_test.cpp describes where the kernel saves
// each role's register, as a type of static accessors that return the saved
// register:
//   nextInstruction, stackPointer, returnAddress   on every processor;
//   framePointer     where the processor keeps one, which the resume leaves;
//   entryAddress     where a function entered finds its data from the address
//                    it was entered at, which the resume sets;
// and instantiates SignalContext with it. The cases of how its Frame is found
// complete the suite: signal_context_posix_frame_pointer_cases.h or
// signal_context_posix_back_chain_cases.h, which the processor's file
// includes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/posix/signal_context.h"

namespace kelb::platform {

inline constexpr std::uint64_t FAULTING_PC = 0x400C4C;
inline constexpr std::uint64_t STACK_AT_FAULT = 0x7FFFF000;
inline constexpr std::uint64_t FRAME_POINTER_AT_FAULT = 0x7FFFF100;
inline constexpr std::uint64_t EARLIER_RETURN = 0x400FA8;
inline constexpr std::uint64_t ROUTINE = 0x4039D0;
inline constexpr std::uint64_t ROUTINE_STACK = 0x7FFFE000;

template <class Registers>
concept KeepsAFramePointer = requires(ucontext_t& saved) {
  Registers::framePointer(saved);
};
template <class Registers>
concept EntersWithItsAddress = requires(ucontext_t& saved) {
  Registers::entryAddress(saved);
};

template <class Registers>
ucontext_t savedAtFault() {
  ucontext_t saved{};
  Registers::nextInstruction(saved) = FAULTING_PC;
  Registers::stackPointer(saved) = STACK_AT_FAULT;
  Registers::returnAddress(saved) = EARLIER_RETURN;
  if constexpr (KeepsAFramePointer<Registers>) Registers::framePointer(saved) = FRAME_POINTER_AT_FAULT;
  return saved;
}

template <class Registers>
class SignalContext : public ::testing::Test {};
TYPED_TEST_SUITE_P(SignalContext);

TYPED_TEST_P(SignalContext, GivesTheRegistersByTheirRoles) {
  const Context context = contextFromSignal(savedAtFault<TypeParam>(), false);
  EXPECT_EQ(context.instructionPointer, FAULTING_PC);
  EXPECT_EQ(context.stackPointer, STACK_AT_FAULT);
  EXPECT_FALSE(context.onRecordedStack);
}

TYPED_TEST_P(SignalContext, AThreadSentElsewhereReturnsToTheInstructionItStoppedAt) {
  ucontext_t saved = savedAtFault<TypeParam>();
  Context context = contextFromSignal(saved, false);
  context.instructionPointer = ROUTINE;
  context.stackPointer = ROUTINE_STACK;
  writeBackContext(context, saved);
  EXPECT_EQ(TypeParam::nextInstruction(saved), ROUTINE);
  EXPECT_EQ(TypeParam::stackPointer(saved), ROUTINE_STACK);
  EXPECT_EQ(TypeParam::returnAddress(saved), FAULTING_PC);
  if constexpr (KeepsAFramePointer<TypeParam>) {
    EXPECT_EQ(TypeParam::framePointer(saved), FRAME_POINTER_AT_FAULT);
  }
  if constexpr (EntersWithItsAddress<TypeParam>) {
    EXPECT_EQ(TypeParam::entryAddress(saved), ROUTINE);
  }
}

TYPED_TEST_P(SignalContext, AThreadLeftWhereItStoppedKeepsItsReturnAddress) {
  ucontext_t saved = savedAtFault<TypeParam>();
  writeBackContext(contextFromSignal(saved, false), saved);
  EXPECT_EQ(TypeParam::nextInstruction(saved), FAULTING_PC);
  EXPECT_EQ(TypeParam::returnAddress(saved), EARLIER_RETURN);
}

}  // namespace kelb::platform
