// How a function's entry sees the stack on s390x (fault_filter_fixture.h):
// no red zone, and the callee gets a 160-byte register save area of its own; a call leaves the return address in %r14.
#include <gtest/gtest.h>

#include "unit/fault_filter_fixture.h"

namespace kelb {
namespace {

using namespace platform;

INSTANTIATE_TEST_SUITE_P(S390x, FaultFilterEntry, ::testing::Values(EntryAbi{0, 160, false}), entryAbiName);

TEST_F(FaultFilter, ResumesWithTheFaultingInstructionAsTheReturnAddressInR14) {
  ASSERT_EQ(filter(windows_exception::ACCESS_VIOLATION), filter_result::CONTINUE_EXECUTION);
  EXPECT_EQ(context.linkRegister, reinterpret_cast<std::uintptr_t>(faultingInstruction));
}

}  // namespace
}  // namespace kelb
