// The filter's installation on Windows, as kernel32 itself reports it.
#include "platform/exception_filter.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace kelb {
namespace {

platform::LONG declining(platform::ExceptionPointers*) { return platform::filter_result::CONTINUE_SEARCH; }

// After a stack overflow the filter runs on what is left of the stack. Wine
// leaves room there even without a guarantee, so only the query shows it.
TEST(ExceptionFilterInstall, ReservesAtLeast32KiBForAStackOverflow) {
  const platform::TopLevelExceptionFilter previous = platform::SetUnhandledExceptionFilter(declining);
  ULONG guarantee = 0;  // 0 asks without changing it
  const BOOL asked = ::SetThreadStackGuarantee(&guarantee);
  platform::SetUnhandledExceptionFilter(previous);
  ASSERT_TRUE(asked) << ::GetLastError();
  EXPECT_GE(guarantee, 32u * 1024);
}

}  // namespace
}  // namespace kelb
