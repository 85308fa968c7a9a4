// The processor's half of processor_faults.cpp: the frame a faulting context
// names, and the rewrite that makes the faulting thread resume in a routine
// as if the faulting instruction had called it, one file per processor.
#pragma once

#include <cstdint>

#include "failure/code_location.h"
#include "platform/thread_context.h"

namespace kelb {

// The context's frame pointer, as a frame to walk.
inline const Frame* faultingFrame(const platform::Context& context) {
  return reinterpret_cast<const Frame*>(context.framePointer);
}

// Makes the faulting instruction's address the return address (pushed on x86;
// on arm64 the backend puts it into the link register) and points the
// context at routine. The new stack frame goes below the faulting stack
// pointer, or below stackTop when it is not 0 (a stack of its own, for when
// the thread's stack is used up). The frame pointer stays the faulting one.
void resumeInRoutine(platform::Context& context, void (*routine)(), std::uintptr_t stackTop);

}  // namespace kelb
