#include "failure/fault_context.h"

namespace kelb {

// A call leaves the return address in the link register, which the backend
// sets to the faulting instruction when it writes the context back: here the
// stack gets a frame of its own that chains to the faulting one. The 288
// bytes below the faulting stack pointer may hold the faulting function's
// saved registers and data (the protected zone) and are left alone. The
// least frame a function may be called with holds the back chain, condition
// register, link register and TOC pointer save words, which the callee
// writes in.
void resumeInRoutine(platform::Context& context, void (*routine)(), std::uintptr_t stackTop) {
  resumeInRoutineWith({.leftAlone = 288, .size = 32, .firstWord = CallFrame::FirstWord::BACK_CHAIN}, context, routine,
                      stackTop);
}

}  // namespace kelb
