// What an unhandled-exception filter sees of a fault: the exception record
// and the part of the faulting thread's context it may change.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace kelb::platform {

struct ExceptionRecord {
  DWORD exceptionCode;           // one of windows_exception's codes
  const void* exceptionAddress;  // the faulting instruction
};

// The registers by the role each plays; the frame pointer is the address of
// the faulting function's Frame (failure/code_location.h), which on x86 is
// the frame pointer register itself. The backend copies them from the
// processor's own registers and, when the filter continues execution, back
// into them.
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

}  // namespace kelb::platform
