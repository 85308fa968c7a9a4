#include "failure/fault_context.h"
#include "failure/processor_faults.h"

namespace kelb {

// The faulting instruction's address goes into ra, as a call from there
// would leave it. There is no red zone below the stack pointer; a function is
// entered with it on a 16-byte boundary.
void resumeInRoutine(platform::Context& context, void (*routine)(), std::uintptr_t stackTop) {
  const std::uintptr_t top = stackTop != 0 ? stackTop : context.stackPointer;
  context.stackPointer = top & ~std::uintptr_t{15};
  context.linkRegister = context.instructionPointer;
  context.instructionPointer = reinterpret_cast<std::uintptr_t>(routine);
}

// fcsr all clear: rounding to nearest, no accrued exception flags. The
// processor has no floating-point traps to turn off.
void resetFloatingPoint() { __asm__ volatile("fscsr zero"); }

}  // namespace kelb
