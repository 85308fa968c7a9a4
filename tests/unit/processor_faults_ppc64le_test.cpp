// How a function's entry sees the stack on ppc64le (fault_filter_fixture.h):
// the 288-byte protected zone below the stack pointer stays untouched, and the
// callee gets a 32-byte frame of its own (back chain, condition register,
// link register and TOC save words); a call leaves the return address in the link register.
#include <gtest/gtest.h>

#include "unit/fault_filter_fixture.h"

namespace kelb {
namespace {

using namespace platform;

INSTANTIATE_TEST_SUITE_P(Ppc64le, FaultFilterEntry, ::testing::Values(EntryAbi{288, 32, false}), entryAbiName);

TEST_F(FaultFilter, ResumesWithTheFaultingInstructionAsTheReturnAddressInTheLinkRegister) {
  ASSERT_EQ(filter(windows_exception::ACCESS_VIOLATION), filter_result::CONTINUE_EXECUTION);
  EXPECT_EQ(context.linkRegister, reinterpret_cast<std::uintptr_t>(faultingInstruction));
}

}  // namespace
}  // namespace kelb
