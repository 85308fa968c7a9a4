// The cases of a processor whose Frame is where the back chain at the saved
// register backChain leads, read only on the recorded stack, over the
// description of signal_context_posix_cases.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/stack_bounds.h"
#include "unit/signal_context_posix_cases.h"

namespace kelb::platform {

// Off the recorded stack (a fault on another thread) the back chain is not
// read: no frame.
TYPED_TEST_P(SignalContext, OffTheRecordedStackThereIsNoFrame) {
  EXPECT_EQ(contextFromSignal(savedAtFault<TypeParam>(), false).framePointer, 0u);
}

// On the main thread's stack.
TYPED_TEST_P(SignalContext, TheFrameIsWhereTheBackChainLeads) {
  recordStackSegment();
  std::uintptr_t frames[4] = {};
  frames[0] = reinterpret_cast<std::uintptr_t>(&frames[2]);
  ucontext_t saved = savedAtFault<TypeParam>();
  TypeParam::backChain(saved) = reinterpret_cast<std::uintptr_t>(&frames[0]);
  const Context context = contextFromSignal(saved, true);
  EXPECT_EQ(context.framePointer, frames[0]);
  EXPECT_TRUE(context.onRecordedStack);
}

REGISTER_TYPED_TEST_SUITE_P(SignalContext, GivesTheRegistersByTheirRoles,
                            AThreadSentElsewhereReturnsToTheInstructionItStoppedAt,
                            AThreadLeftWhereItStoppedKeepsItsReturnAddress, OffTheRecordedStackThereIsNoFrame,
                            TheFrameIsWhereTheBackChainLeads);

}  // namespace kelb::platform
