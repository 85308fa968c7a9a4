// kernel32's view of the installed filter: the function it calls with the
// real exception record and CONTEXT, called here with made-up ones.
#include "platform/exception_filter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/stack_bounds.h"
#include "platform/windows/current_thread.h"
#include "platform/windows_exceptions.h"

namespace kelb {
namespace {

platform::Context seen{};

// Moves the thread somewhere else, as the fault conversion does.
platform::LONG moving(platform::ExceptionPointers* pointers) {
  seen = *pointers->contextRecord;
  pointers->contextRecord->instructionPointer = 0x00401234;
  pointers->contextRecord->stackPointer = 0x0012F000;
  pointers->contextRecord->framePointer = 0x0012F040;
  return platform::filter_result::CONTINUE_EXECUTION;
}

// What kernel32 would call on an unhandled exception: the filter in place
// once the layer's is installed.
LPTOP_LEVEL_EXCEPTION_FILTER installedTopLevelFilter() {
  const LPTOP_LEVEL_EXCEPTION_FILTER installed = ::SetUnhandledExceptionFilter(nullptr);
  ::SetUnhandledExceptionFilter(installed);
  return installed;
}

TEST(InstalledExceptionFilter, WritesTheMovedRegistersBackIntoTheContext) {
  platform::recordStackSegment();
  const platform::TopLevelExceptionFilter previous = platform::SetUnhandledExceptionFilter(moving);
  const LPTOP_LEVEL_EXCEPTION_FILTER installed = installedTopLevelFilter();
  ASSERT_NE(installed, nullptr);

  static const char faultingInstruction[1] = {};
  EXCEPTION_RECORD record{};
  record.ExceptionCode = platform::windows_exception::ACCESS_VIOLATION;
  record.ExceptionAddress = const_cast<char*>(faultingInstruction);
  CONTEXT context{};
  context.ContextFlags = CONTEXT_FULL;
  context.Eip = reinterpret_cast<DWORD>(faultingInstruction);
  context.Esp = 0x0012FE00;
  context.Ebp = 0x0012FE80;
  context.SegSs = platform::currentStackSegment();
  EXCEPTION_POINTERS pointers{&record, &context};
  const LONG answer = installed(&pointers);
  platform::SetUnhandledExceptionFilter(previous);

  EXPECT_EQ(answer, EXCEPTION_CONTINUE_EXECUTION);
  EXPECT_EQ(seen.instructionPointer, reinterpret_cast<std::uintptr_t>(faultingInstruction));
  EXPECT_EQ(seen.stackPointer, 0x0012FE00u);
  EXPECT_EQ(seen.framePointer, 0x0012FE80u);
  EXPECT_TRUE(seen.onRecordedStack);
  EXPECT_EQ(context.Eip, 0x00401234u);
  EXPECT_EQ(context.Esp, 0x0012F000u);
  EXPECT_EQ(context.Ebp, 0x0012F040u);
}

}  // namespace
}  // namespace kelb
