#include "failure/fault_context.h"

namespace kelb {

// A call leaves the return address in ra, which the backend sets to the
// faulting instruction when it writes the context back. There is no red zone
// below the stack pointer; a function is entered with it on a 16-byte
// boundary.
void resumeInRoutine(platform::Context& context, void (*routine)(), std::uintptr_t stackTop) {
  const std::uintptr_t top = stackTop != 0 ? stackTop : context.stackPointer;
  context.stackPointer = top & ~std::uintptr_t{15};
  context.instructionPointer = reinterpret_cast<std::uintptr_t>(routine);
}

}  // namespace kelb
