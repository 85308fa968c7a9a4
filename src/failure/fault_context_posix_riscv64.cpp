#include "failure/fault_context.h"

namespace kelb {

// A call leaves the return address in ra, which the backend sets to the
// faulting instruction when it writes the context back. There is no red zone
// below the stack pointer; a function is entered with it on a 16-byte
// boundary.
void resumeInRoutine(platform::Context& context, void (*routine)(), std::uintptr_t stackTop) {
  resumeInRoutineWith({.leftAlone = 0, .size = 0, .firstWord = CallFrame::FirstWord::NONE}, context, routine, stackTop);
}

}  // namespace kelb
