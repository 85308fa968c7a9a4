#include "failure/fault_context.h"

namespace kelb {

// A call leaves the return address in %r14, which the backend sets to the
// faulting instruction when it writes the context back: here the stack gets
// the register save area a caller gives every function it calls, at the
// callee's stack pointer, with the back chain first (the callee's %r6 to %r15
// go from byte 48 on), chained to the faulting frame. There is no red zone
// below the stack pointer.
void resumeInRoutine(platform::Context& context, void (*routine)(), std::uintptr_t stackTop) {
  resumeInRoutineWith({.leftAlone = 0, .size = 160, .firstWord = CallFrame::FirstWord::BACK_CHAIN}, context, routine,
                      stackTop);
}

}  // namespace kelb
