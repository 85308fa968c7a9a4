#include "failure/processor_faults.h"
#include "failure/failure_testing.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/windows_exceptions.h"

namespace kelb {
namespace {

using namespace platform;

// How a function's entry sees the stack on each processor: on x86-64 the
// 128-byte red zone below the stack pointer stays untouched and the stack
// pointer is 8 below a 16-byte boundary, the return address at it; i386 has
// no red zone, and 4 below. The others take the return address in a
// register: ppc64le leaves a 288-byte protected zone and a 32-byte frame for
// the callee, s390x a 160-byte register save area, riscv64 only the 16-byte
// alignment.
#if defined(__x86_64__)
constexpr std::uintptr_t RED_ZONE = 128;
constexpr std::uintptr_t ENTRY_OFFSET = 8;
#elif defined(__i386__)
constexpr std::uintptr_t RED_ZONE = 0;
constexpr std::uintptr_t ENTRY_OFFSET = 4;
#elif defined(__powerpc64__)
constexpr std::uintptr_t RED_ZONE = 288;
constexpr std::uintptr_t ENTRY_OFFSET = 32;
#elif defined(__s390x__)
constexpr std::uintptr_t RED_ZONE = 0;
constexpr std::uintptr_t ENTRY_OFFSET = 160;
#else
constexpr std::uintptr_t RED_ZONE = 0;
constexpr std::uintptr_t ENTRY_OFFSET = 0;
#endif
// Where the resumed routine finds its return address: on the stack on x86,
// in the link register elsewhere.
std::uintptr_t returnAddressAtEntry(const Context& context) {
#if defined(__x86_64__) || defined(__i386__)
  std::uintptr_t returnAddress = 0;
  std::memcpy(&returnAddress, reinterpret_cast<const void*>(context.stackPointer), sizeof returnAddress);
  return returnAddress;
#else
  return context.linkRegister;
#endif
}

// A fault as the platform layer hands it over: a context on a stack of the
// test's own, with a frame pointer that points into it.
class FaultFilter : public ::testing::Test {
 protected:
  void TearDown() override { dropPendingFaults(); }

  LONG filter(DWORD code, bool onRecordedStack = true, bool withFrame = true) {
    record = {code, faultingInstruction};
    const auto top = reinterpret_cast<std::uintptr_t>(stack + sizeof stack);
    context = {};
    context.instructionPointer = reinterpret_cast<std::uintptr_t>(faultingInstruction);
    context.stackPointer = top - 1024 - 4;
    context.framePointer = withFrame ? top - 256 : 0;
    context.onRecordedStack = onRecordedStack;
    ExceptionPointers pointers{&record, &context};
    return processFaultFilter(&pointers);
  }

  const PendingFault& top() const { return pendingFaults().back(); }

  static inline const char faultingInstruction[1] = {};
  alignas(16) unsigned char stack[8192] = {};
  ExceptionRecord record{};
  Context context{};
};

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
    dropPendingFaults();
    ASSERT_EQ(filter(c.exceptionCode), filter_result::CONTINUE_EXECUTION) << std::hex << c.exceptionCode;
    ASSERT_EQ(pendingFaults().size(), 1u);
    EXPECT_EQ(top().code, c.runErrorCode) << std::hex << c.exceptionCode;
    EXPECT_EQ(top().resetFloatingPoint, c.resetFloatingPoint) << std::hex << c.exceptionCode;
    EXPECT_EQ(top().address, faultingInstruction);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(top().frame), context.framePointer);
    EXPECT_EQ(record.exceptionCode, 0u);
  }
}

TEST_F(FaultFilter, DeclinesCodesOutsideTheTable) {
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
  EXPECT_EQ(filter(windows_exception::ACCESS_VIOLATION), filter_result::CONTINUE_SEARCH);
  EXPECT_EQ(pendingFaults().size(), MAX_PENDING_FAULTS);
  EXPECT_EQ(context.instructionPointer, reinterpret_cast<std::uintptr_t>(faultingInstruction));
  EXPECT_EQ(record.exceptionCode, windows_exception::ACCESS_VIOLATION);
}

// As if the faulting instruction had called resumeAfterFault: past the red
// zone, at a function's entry alignment, with the faulting instruction as
// return address and the frame pointer untouched.
TEST_F(FaultFilter, ResumesAsACallFromTheFaultingInstruction) {
  ASSERT_EQ(filter(windows_exception::ACCESS_VIOLATION), filter_result::CONTINUE_EXECUTION);
  const auto top = reinterpret_cast<std::uintptr_t>(stack + sizeof stack);
  const std::uintptr_t faultingSp = top - 1024 - 4;
  EXPECT_EQ(context.instructionPointer, reinterpret_cast<std::uintptr_t>(&resumeAfterFault));
  EXPECT_EQ(context.stackPointer, ((faultingSp - RED_ZONE) & ~std::uintptr_t{15}) - ENTRY_OFFSET);
  EXPECT_EQ((context.stackPointer + ENTRY_OFFSET) % 16, 0u);
  EXPECT_EQ(context.framePointer, top - 256);
  EXPECT_EQ(returnAddressAtEntry(context), reinterpret_cast<std::uintptr_t>(faultingInstruction));
}

TEST_F(FaultFilter, ResumesAStackOverflowOnTheEmergencyStack) {
  ASSERT_EQ(filter(windows_exception::STACK_OVERFLOW), filter_result::CONTINUE_EXECUTION);
  const auto low = reinterpret_cast<std::uintptr_t>(emergencyStack().data());
  EXPECT_GT(context.stackPointer, low + EMERGENCY_STACK_SIZE / 2);
  // riscv64 may start right at the top: its callee makes room itself.
  EXPECT_LE(context.stackPointer + ENTRY_OFFSET, low + EMERGENCY_STACK_SIZE);
  EXPECT_EQ((context.stackPointer + ENTRY_OFFSET) % 16, 0u);
  EXPECT_EQ(context.instructionPointer, reinterpret_cast<std::uintptr_t>(&resumeAfterFault));
  const auto top = reinterpret_cast<std::uintptr_t>(stack + sizeof stack);
  EXPECT_EQ(context.framePointer, top - 256);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pendingFaults().front().frame), top - 256);
}

}  // namespace
}  // namespace kelb
