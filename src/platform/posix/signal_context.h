// The faulting thread's registers as the kernel saves them for a signal
// handler, seen through the filter's Context. One file per processor knows
// where in the saved registers each role lies.
#pragma once

#include <ucontext.h>

#include "platform/thread_context.h"

namespace kelb::platform {

Context contextFromSignal(const ucontext_t& saved, bool onRecordedStack);

// The registers the thread resumes with after the handler returns.
void writeBackContext(const Context& context, ucontext_t& saved);

// Windows delivers a single-step exception with the trap flag cleared; kept,
// it would trap again at the first instruction the thread resumes with.
void clearTrapFlag(ucontext_t& saved);

}  // namespace kelb::platform
