// The kernel32 unhandled-exception filter: a processor fault reaches the
// filter as a Windows exception record and thread context, on the faulting
// thread. On Windows it is kernel32's own; over POSIX, the faults the kernel
// raises as signals (SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGTRAP) stand for the
// exceptions.
#pragma once

#include "platform/thread_context.h"
#include "platform/windows_types.h"

namespace kelb::platform {

// What a filter answers, named as in Windows without the EXCEPTION_ prefix.
namespace filter_result {
inline constexpr LONG CONTINUE_EXECUTION = -1;
inline constexpr LONG CONTINUE_SEARCH = 0;
}  // namespace filter_result

// Over POSIX the filter runs inside a signal handler, on an alternate stack on
// the main thread, so it may do async-signal-safe work only.
// CONTINUE_EXECUTION resumes the thread with the context's instruction, stack
// and frame pointers; CONTINUE_SEARCH leaves the fault to the system: over
// POSIX it hands the signal to the disposition it had before the filter was
// installed, which by default ends the process by the signal; on Windows its
// own handling ends the process. Either way nothing is written. A signal that
// another process sent is never a fault and goes the same way, without
// reaching the filter.
using TopLevelExceptionFilter = LONG (*)(ExceptionPointers* exceptionInfo);

// Installs the filter (null removes it: over POSIX the fault signals get back
// the dispositions they had before) and returns the filter it replaces. The
// first call must come from the main thread: the room it sets aside for a
// stack overflow (an alternate signal stack, or Windows' stack guarantee)
// serves that thread.
TopLevelExceptionFilter SetUnhandledExceptionFilter(TopLevelExceptionFilter filter);

}  // namespace kelb::platform
