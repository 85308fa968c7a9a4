// The faulting thread's registers as Windows hands them to the filter, seen
// through the filter's Context. One file per processor knows the CONTEXT's
// register names.
#pragma once

#include <cstdint>
#include <windows.h>

#include "platform/thread_context.h"

namespace kelb::platform {

Context contextFromWindows(const CONTEXT& real, bool onRecordedStack);

// The registers the thread resumes with when the filter continues execution.
void writeBackContext(const Context& context, CONTEXT& real);

// The stack segment selector the thread faulted with.
std::uint16_t stackSegmentOf(const CONTEXT& real);

}  // namespace kelb::platform
