// The fault filter, the same on every processor but for how a function's
// entry sees the stack (fault_filter_fixture.h).
#include <gtest/gtest.h>

#include <cstring>

#include "unit/fault_filter_fixture.h"

namespace kelb {
namespace {

using namespace platform;

TEST_F(FaultFilter, TakesEveryCodeOfTheTable) {
  struct Case {
    DWORD exceptionCode;
    std::uint8_t runErrorCode;
    bool resetFloatingPoint;
  };
  const Case cases[] = {
      {windows_exception::INT_DIVIDE_BY_ZERO, 200, false},    {windows_exception::FLT_DIVIDE_BY_ZERO, 200, true},
      {windows_exception::ARRAY_BOUNDS_EXCEEDED, 201, false}, {windows_exception::STACK_OVERFLOW, 202, false},
      {windows_exception::FLT_OVERFLOW, 205, true},           {windows_exception::FLT_UNDERFLOW, 206, true},
      {windows_exception::FLT_INVALID_OPERATION, 207, true},  {windows_exception::FLT_STACK_CHECK, 207, true},
      {windows_exception::INT_OVERFLOW, 215, false},          {windows_exception::ACCESS_VIOLATION, 216, false},
      {windows_exception::FLT_DENORMAL_OPERAND, 216, true},   {windows_exception::SINGLE_STEP, 217, false},
      {windows_exception::IN_PAGE_ERROR, 217, false},         {windows_exception::ILLEGAL_INSTRUCTION, 217, false},
      {windows_exception::PRIV_INSTRUCTION, 217, false},
  };
  for (const Case& c : cases) {
    // Each pass starts from an empty list, or the size below would be 2 on the second pass.
    dropPendingFaults();
    ASSERT_EQ(filter(c.exceptionCode), filter_result::CONTINUE_EXECUTION) << std::hex << c.exceptionCode;
    ASSERT_EQ(pendingFaults().size(), 1u);
    EXPECT_EQ(top().code, c.runErrorCode) << std::hex << c.exceptionCode;
    EXPECT_EQ(top().resetFloatingPoint, c.resetFloatingPoint) << std::hex << c.exceptionCode;
    EXPECT_EQ(top().address, faultingInstruction);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(top().frame), context.framePointer);
    // A fault that was taken has its code cleared in the record; a declined one keeps it.
    EXPECT_EQ(record.exceptionCode, 0u);
  }
}

TEST_F(FaultFilter, DeclinesCodesOutsideTheTable) {
  // Zero must be declined too: it is the code a taken record is left with.
  for (DWORD code :
       {windows_exception::FLT_INEXACT_RESULT, windows_exception::BREAKPOINT, DWORD{0}, DWORD{0xE06D7363}}) {
    EXPECT_EQ(filter(code), filter_result::CONTINUE_SEARCH) << std::hex << code;
    EXPECT_EQ(record.exceptionCode, code);
  }
  EXPECT_EQ(pendingFaults().size(), 0u);
}

TEST_F(FaultFilter, DeclinesWithoutAFrameToWalk) {
  EXPECT_EQ(filter(windows_exception::ACCESS_VIOLATION, /*onRecordedStack=*/false), filter_result::CONTINUE_SEARCH);
  EXPECT_EQ(filter(windows_exception::ACCESS_VIOLATION, true, /*withFrame=*/false), filter_result::CONTINUE_SEARCH);
  EXPECT_EQ(pendingFaults().size(), 0u);
}

TEST_F(FaultFilter, DeclinesOnceSixteenFaultsArePending) {
  for (std::size_t i = 0; i < MAX_PENDING_FAULTS; ++i)
    ASSERT_EQ(filter(windows_exception::ACCESS_VIOLATION), filter_result::CONTINUE_EXECUTION) << i;
  // With the list full, one more fault is declined, and its context and record stay as they were
  // for whoever handles it next.
  EXPECT_EQ(filter(windows_exception::ACCESS_VIOLATION), filter_result::CONTINUE_SEARCH);
  EXPECT_EQ(pendingFaults().size(), MAX_PENDING_FAULTS);
  EXPECT_EQ(context.instructionPointer, reinterpret_cast<std::uintptr_t>(faultingInstruction));
  EXPECT_EQ(record.exceptionCode, windows_exception::ACCESS_VIOLATION);
}

// As if the faulting instruction had called resumeAfterFault: past the red
// zone, at a function's entry alignment, with the faulting instruction as
// return address (where the processor keeps it on the stack) and the frame
// pointer untouched.
TEST_P(FaultFilterEntry, ResumesAsACallFromTheFaultingInstruction) {
  const auto [redZone, entryOffset, returnAddressOnStack] = GetParam();
  ASSERT_EQ(filter(windows_exception::ACCESS_VIOLATION), filter_result::CONTINUE_EXECUTION);
  const auto top = reinterpret_cast<std::uintptr_t>(stack + sizeof stack);
  const std::uintptr_t faultingSp = top - 1024 - 4;
  EXPECT_EQ(context.instructionPointer, reinterpret_cast<std::uintptr_t>(&resumeAfterFault));
  EXPECT_EQ(context.stackPointer, ((faultingSp - redZone) & ~std::uintptr_t{15}) - entryOffset);
  EXPECT_EQ((context.stackPointer + entryOffset) % 16, 0u);
  EXPECT_EQ(context.framePointer, top - 256);
  if (!returnAddressOnStack) return;
  std::uintptr_t returnAddress;
  std::memcpy(&returnAddress, reinterpret_cast<const void*>(context.stackPointer), sizeof returnAddress);
  EXPECT_EQ(returnAddress, reinterpret_cast<std::uintptr_t>(faultingInstruction));
}

TEST_P(FaultFilterEntry, ResumesAStackOverflowOnTheEmergencyStack) {
  const std::uintptr_t entryOffset = GetParam().entryOffset;
  ASSERT_EQ(filter(windows_exception::STACK_OVERFLOW), filter_result::CONTINUE_EXECUTION);
  const auto low = reinterpret_cast<std::uintptr_t>(emergencyStack().data());
  EXPECT_GT(context.stackPointer, low + EMERGENCY_STACK_SIZE / 2);
  // Room for the return address below the top, where a call pushes one.
  EXPECT_LE(context.stackPointer, low + EMERGENCY_STACK_SIZE - entryOffset);
  EXPECT_EQ((context.stackPointer + entryOffset) % 16, 0u);
  EXPECT_EQ(context.instructionPointer, reinterpret_cast<std::uintptr_t>(&resumeAfterFault));
  const auto top = reinterpret_cast<std::uintptr_t>(stack + sizeof stack);
  EXPECT_EQ(context.framePointer, top - 256);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pendingFaults().front().frame), top - 256);
}

}  // namespace
}  // namespace kelb
