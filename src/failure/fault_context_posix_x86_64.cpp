#include "failure/fault_context.h"

namespace kelb {

// The 128 bytes below the faulting stack pointer may hold the faulting
// function's data (the red zone) and are left alone. At entry to a function
// the stack pointer is 8 below a 16-byte boundary and points at the return
// address.
void resumeInRoutine(platform::Context& context, void (*routine)(), std::uintptr_t stackTop) {
  resumeInRoutineWith({.leftAlone = 128, .size = 8, .firstWord = CallFrame::FirstWord::RETURN_ADDRESS}, context,
                      routine, stackTop);
}

}  // namespace kelb
