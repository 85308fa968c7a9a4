#include "platform/exception_filter.h"

#include <windows.h>

#include "platform/windows/context.h"
#include "platform/windows/stack_bounds.h"

namespace kelb::platform {
namespace {

// After a stack overflow Windows runs the filter on what is left of the
// thread's stack; this much stays reserved for it, so that the filter and the
// dispatch around it never overflow again.
constexpr ULONG OVERFLOW_STACK_GUARANTEE = 32 * 1024;

TopLevelExceptionFilter installedFilter = nullptr;

// The real exception record and CONTEXT, seen through the layer's own view
// and written back when the filter continues execution.
::LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exceptionInfo) {
  const TopLevelExceptionFilter filter = installedFilter;
  if (filter == nullptr) return filter_result::CONTINUE_SEARCH;
  EXCEPTION_RECORD& realRecord = *exceptionInfo->ExceptionRecord;
  CONTEXT& realContext = *exceptionInfo->ContextRecord;

  ExceptionRecord record{realRecord.ExceptionCode, realRecord.ExceptionAddress};
  Context context = contextFromWindows(realContext, stackSegmentOf(realContext) == recordedStackSegment());
  ExceptionPointers pointers{&record, &context};
  const LONG answer = filter(&pointers);
  if (answer != filter_result::CONTINUE_EXECUTION) return answer;

  realRecord.ExceptionCode = record.exceptionCode;
  writeBackContext(context, realContext);
  return answer;
}

}  // namespace

TopLevelExceptionFilter SetUnhandledExceptionFilter(TopLevelExceptionFilter filter) {
  const TopLevelExceptionFilter previous = installedFilter;
  installedFilter = filter;
  if (filter == nullptr) {
    ::SetUnhandledExceptionFilter(nullptr);
    return previous;
  }
  ULONG guarantee = OVERFLOW_STACK_GUARANTEE;
  ::SetThreadStackGuarantee(&guarantee);
  ::SetUnhandledExceptionFilter(onUnhandledException);
  return previous;
}

}  // namespace kelb::platform
