#include "failure/fault_context.h"

namespace kelb {

// There is no red zone on i386. At entry to a function the stack pointer
// points at the return address, 4 below a 16-byte boundary: more than the
// Windows ABI promises, what code built for the 16-byte one expects.
void resumeInRoutine(platform::Context& context, void (*routine)(), std::uintptr_t stackTop) {
  resumeInRoutineWith({.leftAlone = 0, .size = 4, .firstWord = CallFrame::FirstWord::RETURN_ADDRESS}, context, routine,
                      stackTop);
}

}  // namespace kelb
