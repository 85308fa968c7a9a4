#include "failure/fault_context.h"

namespace kelb {

// A call on arm64 leaves the return address in the link register, not on the
// stack: the backend sets it to the faulting instruction when it writes the
// context back, so that only the stack and the instruction pointer move here.
// arm64 Linux has no red zone.
void resumeInRoutine(platform::Context& context, void (*routine)(), std::uintptr_t stackTop) {
  resumeInRoutineWith({.leftAlone = 0, .size = 0, .firstWord = CallFrame::FirstWord::NONE}, context, routine, stackTop);
}

}  // namespace kelb
