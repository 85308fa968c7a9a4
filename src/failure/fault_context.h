// The processor's half of processor_faults.cpp: the frame a faulting context
// names, and the rewrite that makes the faulting thread resume in a routine
// as if the faulting instruction had called it, one file per processor that
// gives its call frame to resumeInRoutineWith.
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

// Every processor here calls with the stack pointer on a 16-byte boundary.
constexpr std::uintptr_t CALL_ALIGNMENT = 16;

// What a call leaves on the stack of this processor and system.
struct CallFrame {
  // Bytes below the faulting stack pointer that the faulting function may
  // still use (a red zone), which the new frame leaves alone.
  std::uintptr_t leftAlone;
  // Bytes the new frame takes below the call boundary under them.
  std::uintptr_t size;
  enum class FirstWord {
    NONE,            // the call leaves the return address in a register
    RETURN_ADDRESS,  // the call pushes it: the faulting instruction's address
    BACK_CHAIN,      // the frame chains to the caller's: the faulting stack pointer
  } firstWord;
};

// resumeInRoutine on a processor whose calls leave frame.
inline void resumeInRoutineWith(const CallFrame& frame, platform::Context& context, void (*routine)(),
                                std::uintptr_t stackTop) {
  const std::uintptr_t top = stackTop != 0 ? stackTop : context.stackPointer - frame.leftAlone;
  const std::uintptr_t sp = (top & ~(CALL_ALIGNMENT - 1)) - frame.size;
  if (frame.firstWord == CallFrame::FirstWord::RETURN_ADDRESS)
    *reinterpret_cast<std::uintptr_t*>(sp) = context.instructionPointer;
  if (frame.firstWord == CallFrame::FirstWord::BACK_CHAIN)
    *reinterpret_cast<std::uintptr_t*>(sp) = context.stackPointer;
  context.stackPointer = sp;
  context.instructionPointer = reinterpret_cast<std::uintptr_t>(routine);
}

}  // namespace kelb
