// The cases of a processor whose Frame lies FRAME_BELOW_FRAME_POINTER bytes
// below its frame pointer, wherever the thread stopped, over the description
// of signal_context_posix_cases.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "unit/signal_context_posix_cases.h"

namespace kelb::platform {

TYPED_TEST_P(SignalContext, TheFrameLiesBelowTheFramePointer) {
  const Context context = contextFromSignal(savedAtFault<TypeParam>(), true);
  EXPECT_EQ(context.framePointer, FRAME_POINTER_AT_FAULT - TypeParam::FRAME_BELOW_FRAME_POINTER);
  EXPECT_TRUE(context.onRecordedStack);
}

REGISTER_TYPED_TEST_SUITE_P(SignalContext, GivesTheRegistersByTheirRoles,
                            AThreadSentElsewhereReturnsToTheInstructionItStoppedAt,
                            AThreadLeftWhereItStoppedKeepsItsReturnAddress, TheFrameLiesBelowTheFramePointer);

}  // namespace kelb::platform
