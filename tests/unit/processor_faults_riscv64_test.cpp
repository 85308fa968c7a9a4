// How a function's entry sees the stack on riscv64 (fault_filter_fixture.h):
// no red zone, and the stack pointer on a 16-byte boundary; a call leaves the return address in ra.
#include <gtest/gtest.h>

#include "unit/fault_filter_fixture.h"

namespace kelb {
namespace {

using namespace platform;

INSTANTIATE_TEST_SUITE_P(Riscv64, FaultFilterEntry, ::testing::Values(EntryAbi{0, 0, false}), entryAbiName);

TEST_F(FaultFilter, ResumesWithTheFaultingInstructionAsTheReturnAddressInRa) {
  ASSERT_EQ(filter(windows_exception::ACCESS_VIOLATION), filter_result::CONTINUE_EXECUTION);
  EXPECT_EQ(context.linkRegister, reinterpret_cast<std::uintptr_t>(faultingInstruction));
}

}  // namespace
}  // namespace kelb
