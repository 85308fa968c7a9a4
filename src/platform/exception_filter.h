// The kernel32 unhandled-exception filter: a processor fault reaches the
// filter as a Windows exception record and thread context, on the faulting
// thread. On Windows it is kernel32's own; over POSIX, the faults the kernel
// raises as signals (SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGTRAP) stand for the
// exceptions.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace kelb::platform {

using LONG = std::int32_t;

inline constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;
inline constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;

inline constexpr DWORD EXCEPTION_SINGLE_STEP = 0x80000004u;
inline constexpr DWORD EXCEPTION_BREAKPOINT = 0x80000003u;
inline constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005u;
inline constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006u;
inline constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001Du;
inline constexpr DWORD EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008Cu;
inline constexpr DWORD EXCEPTION_FLT_DENORMAL_OPERAND = 0xC000008Du;
inline constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008Eu;
inline constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT = 0xC000008Fu;
inline constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090u;
inline constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091u;
inline constexpr DWORD EXCEPTION_FLT_STACK_CHECK = 0xC0000092u;
inline constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093u;
inline constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094u;
inline constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095u;
inline constexpr DWORD EXCEPTION_PRIV_INSTRUCTION = 0xC0000096u;
inline constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FDu;

struct ExceptionRecord {
  DWORD exceptionCode;
  const void* exceptionAddress;  // the faulting instruction
};

// The part of the thread context that a filter reads and may change, by the
// role each register plays. The backend copies it from the processor's own
// registers and, when the filter continues execution, back into them.
struct Context {
  std::uintptr_t instructionPointer;
  std::uintptr_t stackPointer;
  std::uintptr_t framePointer;
  // Whether the fault is on the stack segment recorded at process entry: over
  // POSIX, whether it is on the main thread; on Windows, whether the context's
  // stack segment is the recorded one.
  bool onRecordedStack;
};

struct ExceptionPointers {
  ExceptionRecord* exceptionRecord;
  Context* contextRecord;
};

// Over POSIX the filter runs inside a signal handler, on an alternate stack on
// the main thread, so it may do async-signal-safe work only.
// EXCEPTION_CONTINUE_EXECUTION resumes the thread with the context's
// instruction, stack and frame pointers; EXCEPTION_CONTINUE_SEARCH leaves the
// fault to the system: over POSIX it hands the signal to the disposition it
// had before the filter was installed, which by default ends the process by
// the signal; on Windows its own handling ends the process. Either way
// nothing is written. A signal that another process sent is never a fault and
// goes the same way, without reaching the filter.
using TopLevelExceptionFilter = LONG (*)(ExceptionPointers* exceptionInfo);

// Installs the filter (null removes it: over POSIX the fault signals get back
// the dispositions they had before) and returns the filter it replaces. The
// first call must come from the main thread: the room it sets aside for a
// stack overflow (an alternate signal stack, or Windows' stack guarantee)
// serves that thread.
TopLevelExceptionFilter SetUnhandledExceptionFilter(TopLevelExceptionFilter filter);

}  // namespace kelb::platform
